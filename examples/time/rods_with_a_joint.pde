! Two rods end to end with an imperfect joint between them, warmed from the left end until steady.
! Exact at steady state: resistances 1, 0.5 and 0.5 in series, a flux of 1/2.
! The equation has its divergence on the right, so NATURAL and CONTACT give the outward flux, and
! the contact resistance takes a minus sign: CONTACT(u) = -JUMP(u)/R.
! expect left_middle = 0.75 +- 2e-3
! expect hot_side = 0.5 +- 2e-3
! expect cold_side = 0.25 +- 2e-3
! expect right_middle = 0.125 +- 2e-3
! expect stored = 0.875 +- 2e-3

TITLE 'Rods with a joint'
COORDINATES cartesian1
VARIABLES u(threshold = 0.01)
DEFINITIONS
  k = 1
INITIAL VALUES u = 0
EQUATIONS
  u: dt(u) = div(k*grad(u))
BOUNDARIES
  REGION 'hot'
    START (0) POINT VALUE(u) = URAMP(t, t - 0.1)
    LINE TO (1) POINT CONTACT(u) = -JUMP(u)/0.5
  REGION 'cold' k = 2
    START (1) LINE TO (2) POINT VALUE(u) = 0
TIME 0 TO 10
PLOTS
  FOR t = 10
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5) AS 'left_middle'
    REPORT VAL(u, 0.999) AS 'hot_side'
    REPORT VAL(u, 1.001) AS 'cold_side'
    REPORT VAL(u, 1.5) AS 'right_middle'
    REPORT INTEGRAL(u) AS 'stored'
END
