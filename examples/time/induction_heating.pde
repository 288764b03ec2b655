! A long bar of radius 1 in a coil whose alternating field B0 = 1 (at the frequency w = 20)
! stands along it, heated by the eddy currents that the field drives. The phasor A of the
! azimuthal vector potential obeys del2(A) - A/r^2 = i w sigma A in the bar; outside it the field
! is B0, so (1/r) d(r A)/dr = B0 at r = 1, the NATURAL condition B0 - A/r. The bar repeats along
! its axis (PERIODIC ends, 0.2 apart), and the heat that the currents make, w^2 sigma |A|^2/2 on
! average over a cycle, warms it from 0 in time: rhoc dt(temp) = div(k grad(temp)) + heating,
! insulated all round. A holds no time derivative: it is solved with the temperature at each
! step.
! Exact, with q^2 = i w sigma: A = B0 I1(q r)/(q I0(q)), so A(1) = 0.1589112 - 0.1328026 i, and
! the power in the height 0.2 is 1.6688470 (2 pi r weight included); the heat stored grows by
! that much each unit of time, 0.8344235, 1.6688470 and 3.3376940 at t = 0.5, 1 and 2.
! (Power series for I0 and I1 of the complex argument; the midpoint rule on 20000 intervals.)
! expect power = 1.6688470 +- 5e-4
! expect Ar_edge = 0.1589112 +- 5e-5
! expect Ai_edge = -0.1328026 +- 5e-5
! expect stored[1] = 0.8344235 +- 5e-4
! expect stored[2] = 1.6688470 +- 5e-4
! expect stored[3] = 3.3376940 +- 1e-3

TITLE 'Induction heating of a bar'
COORDINATES ycylinder('r', 'z')
VARIABLES
  A = COMPLEX(Ar, Ai)
  temp(THRESHOLD = 0.1)
DEFINITIONS
  w = 20
  sigma = 1
  B0 = 1
  k = 0.5
  rhoc = 2
  heating = w^2*sigma*cabs(A)^2/2
EQUATIONS
  A: div(grad(A)) - A/r^2 = COMPLEX(0, w*sigma)*A
  temp: rhoc*dt(temp) = div(k*grad(temp)) + heating
BOUNDARIES
  REGION 'bar'
    START (0, 0) LINE TO (1, 0)
    NATURAL(A) = B0 - A/r NATURAL(temp) = 0 LINE TO (1, 0.2)
    PERIODIC (r, z - 0.2) LINE TO (0, 0.2)
    NOBC(A) NOBC(temp) LINE TO CLOSE
INITIAL VALUES
  A = COMPLEX(0, 0)
  temp = 0
TIME 0 TO 2
PLOTS
  FOR t = 0.5, 1, 2
    ELEVATION(temp) FROM (0, 0.1) TO (1, 0.1)
    SUMMARY EXPORT FILE 'result.txt'
      REPORT INTEGRAL(heating) AS 'power'
      REPORT INTEGRAL(rhoc*temp) AS 'stored'
      REPORT VAL(Ar, 1, 0.1) AS 'Ar_edge'
      REPORT VAL(Ai, 1, 0.1) AS 'Ai_edge'
END
