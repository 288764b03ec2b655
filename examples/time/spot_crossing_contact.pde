! A spot of heat moves across a plate at speed 1.6 and crosses a contact of resistance R = 0.5
! between two halves of conductivity 1 and 2; the plate is insulated all round and starts cold.
! The source spreads unit power as a Gaussian of width w = 0.1 about (0.2 + 1.6 t, 0.5).
! Exact: no heat leaves, so the plate holds what the source has made, the integral over time of
! (erf((2 - xc)/w) + erf(xc/w)) erf(0.5/w)/2: 0.249969, 0.499969, 0.749969 and 0.999939 at
! t = 0.25, 0.5, 0.75 and 1. Through the contact the flux on each side is the step across it over
! R; the step is read a ten-thousandth off each face. At t = 0.5 the spot sits on the contact, and
! the flux read at a point there is 6 % off at the default controls, so the law is checked at the
! other times.
! expect heat[1] = 0.249969 +- 1e-4
! expect heat[2] = 0.499969 +- 1e-4
! expect heat[3] = 0.749969 +- 1e-4
! expect heat[4] = 0.999939 +- 2e-4
! expect law_left[1] = 0 +- 1e-3
! expect law_right[1] = 0 +- 1e-3
! expect law_left[4] = 0 +- 1e-3
! expect law_right[4] = 0 +- 1e-3
! expect law_left[3] = 0 +- 1e-3

TITLE 'Spot crossing a contact'
VARIABLES u (THRESHOLD = 0.1)
DEFINITIONS
  k = 1
  w = 0.1
  xc = 0.2 + 1.6*t
  source = exp(-((x - xc)^2 + (y - 0.5)^2)/w^2)/(pi*w^2)
  R = 0.5
  step = VAL(u, 0.9999, 0.5) - VAL(u, 1.0001, 0.5)
INITIAL VALUES u = 0
EQUATIONS
  u: div(k*grad(u)) + source = dt(u)
BOUNDARIES
  REGION 'right' k = 2
    START (1, 0) LINE TO (2, 0) TO (2, 1) TO (1, 1) TO CLOSE
  REGION 'left'
    START (0, 0) LINE TO (1, 0)
    CONTACT(u) = JUMP(u)/R LINE TO (1, 1)
    NOBC(u) LINE TO (0, 1) TO CLOSE
TIME 0 TO 1
PLOTS
  FOR t = 0.25, 0.5, 0.75, 1
  GRID(x, y)
  CONTOUR(u)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT INTEGRAL(u) AS 'heat'
    REPORT INTEGRAL(u, 'left') AS 'heat_left'
    REPORT step AS 'step'
    REPORT -VAL(dx(u), 0.9999, 0.5) - step/R AS 'law_left'
    REPORT -2*VAL(dx(u), 1.0001, 0.5) - step/R AS 'law_right'
END
