! A conducting column of radius 1 under a field that alternates in time (w = 10) and varies as
! cos(pi z) along the axis, which repeats every 2: the azimuthal vector potential A is one complex
! variable in the (r, z) half-plane of YCYLINDER, its top mapped onto its bottom by PERIODIC.
! It solves div(grad(A)) - A/r^2 = i w A, with A = cos(pi z) on the wall and 0 on the axis.
! Exact: A = cos(pi z) I1(q r)/I1(q), q^2 = pi^2 + 10i (I1 summed as its power series), so
! A(0.5, 0.3) = 0.1029093 - 0.0737619i, |A(0.8, 0)| = 0.5428612, A(0.3, 1.8) = 0.0601153 -
! 0.0615227i, and the axial field Bz = dr(A) + A/r at (0.5, 0.3) is 0.6119344 - 0.2780408i.
! The heat made, w^2/2 |A|^2 over the volume, is 2 pi w^2/2 int |I1(q r)/I1(q)|^2 r dr = 42.91460.
! expect ar1 = 0.1029093 +- 1e-5
! expect ai1 = -0.0737619 +- 1e-5
! expect mod_bottom = 0.5428612 +- 1e-5
! expect ar2 = 0.0601153 +- 1e-5
! expect ai2 = -0.0615227 +- 1e-5
! expect seam = 0 +- 1e-9
! expect bzr = 0.6119344 +- 1e-4
! expect bzi = -0.2780408 +- 1e-4
! expect power = 42.91460 +- 2e-3

TITLE 'Eddy currents in a periodic column'
COORDINATES ycylinder('r', 'z')
VARIABLES A = COMPLEX(Ar, Ai)
DEFINITIONS
  w = 10
  k = pi
  Bz = dr(A) + A/r
EQUATIONS
  A: div(grad(A)) - A/r^2 = COMPLEX(0, w)*A
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0)
    VALUE(A) = COMPLEX(cos(k*z), 0) LINE TO (1, 2)
    PERIODIC (r, z - 2) LINE TO (0, 2)
    VALUE(A) = COMPLEX(0, 0) LINE TO CLOSE
PLOTS
  CONTOUR(Ar)
  CONTOUR(Ai)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(Ar, 0.5, 0.3) AS 'ar1'
    REPORT VAL(Ai, 0.5, 0.3) AS 'ai1'
    REPORT VAL(cabs(A), 0.8, 0) AS 'mod_bottom'
    REPORT VAL(Ar, 0.3, 1.8) AS 'ar2'
    REPORT VAL(Ai, 0.3, 1.8) AS 'ai2'
    REPORT VAL(Ar, 0.8, 2) - VAL(Ar, 0.8, 0) AS 'seam'
    REPORT VAL(real(Bz), 0.5, 0.3) AS 'bzr'
    REPORT VAL(imag(Bz), 0.5, 0.3) AS 'bzi'
    REPORT INTEGRAL(w^2/2*(Ar^2 + Ai^2)) AS 'power'
END
