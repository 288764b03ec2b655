! Eddy currents in a square column under a field that alternates in time and travels along the
! column, repeating every 1 in z: the column is a PERIODIC EXTRUSION, its top taking the values of
! its bottom. The potential is held at the wall x = 0; the other walls are insulated.
! Exact: a = exp(2 pi i z) cosh(q (1 - x))/cosh(q), q^2 = 4 pi^2 + 8i: at (0.3, 0.4, 0.2)
! a = 0.0726741 + 0.1316828i, at (0.5, 0.5, 0) and (0.5, 0.5, 1) a = 0.0404608 - 0.0133082i,
! and at (0.1, 0.9, 0.7) |a| = 0.5317939.
! expect inside_real = 0.0726741 +- 5e-5
! expect inside_imag = 0.1316828 +- 5e-5
! expect bottom_real = 0.0404608 +- 5e-5
! expect top_real = 0.0404608 +- 5e-5
! expect top_imag = -0.0133082 +- 5e-5
! expect modulus = 0.5317939 +- 1e-4

TITLE 'Periodic column with eddy currents'
COORDINATES cartesian3
VARIABLES a = COMPLEX(ar, ai)
DEFINITIONS
  w = 8
EQUATIONS
  a: del2(a) = COMPLEX(0, w)*a
PERIODIC EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'top' z = 1
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1)
    VALUE(a) = CEXP(COMPLEX(0, 2*pi*z)) LINE TO CLOSE
PLOTS
  CONTOUR(a) ON y = 0.5
  CONTOUR(ar) ON z = 0.2 PAINTED
  ELEVATION(ar, ai) FROM (0.5, 0.5, 0) TO (0.5, 0.5, 1)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(ar, 0.3, 0.4, 0.2) AS 'inside_real'
    REPORT VAL(ai, 0.3, 0.4, 0.2) AS 'inside_imag'
    REPORT VAL(ar, 0.5, 0.5, 0) AS 'bottom_real'
    REPORT VAL(ar, 0.5, 0.5, 1) AS 'top_real'
    REPORT VAL(ai, 0.5, 0.5, 1) AS 'top_imag'
    REPORT VAL(cabs(a), 0.1, 0.9, 0.7) AS 'modulus'
END
