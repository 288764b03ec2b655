! A round column fed with species a through its inlet at the bottom; a turns into b at the rate
! k a as both diffuse, and b leaves again through the inlet, where it is held at zero. The walls
! and the far end are closed.
! Exact: the column is one-dimensional along z, with m = sqrt(k/da) = 2:
! a = cosh(m (1 - z))/cosh(m) and b = (da/db)(1 - a). The intake through the inlet,
! pi m tanh(m), all reacts inside and leaves again as b.
! expect a_mid = 0.4101543 +- 1e-5
! expect b_end = 1.4683955 +- 1e-5
! expect intake = 6.0571639 +- 3e-3
! expect reacted = 6.0571639 +- 1e-4
! expect b_out = 6.0571639 +- 3e-3

TITLE 'Reacting column'
COORDINATES cartesian3
VARIABLES a b
DEFINITIONS
  k = 4  da = 1  db = 0.5
EQUATIONS
  a: div(da*grad(a)) - k*a = 0
  b: div(db*grad(b)) + k*a = 0
EXTRUSION
  SURFACE 'inlet' z = 0
  SURFACE 'end' z = 1
BOUNDARIES
  SURFACE 'inlet' VALUE(a) = 1 VALUE(b) = 0
  REGION 1
    START (1, 0) ARC (CENTER = 0, 0) ANGLE = 360
PLOTS
  CONTOUR(a) ON y = 0
  CONTOUR(b) ON SURFACE 'end'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(a, 0.3, 0.2, 0.5) AS 'a_mid'
    REPORT VAL(b, -0.5, 0.1, 1) AS 'b_end'
    REPORT SURF_INTEGRAL(-da*dz(a), 'inlet') AS 'intake'
    REPORT VOL_INTEGRAL(k*a) AS 'reacted'
    REPORT SURF_INTEGRAL(db*dz(b), 'inlet') AS 'b_out'
END
