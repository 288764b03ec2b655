! A solute carried at speed v = 1 through a packed column, dispersing with D = 0.01 and adsorbed
! on the packing at once and linearly, K = 2 times as much held as dissolved: the retardation
! factor R = 1 + K = 3 slows its front to v/R, and
!   R dt(c) + v dx(c) = D dxx(c),   c(0, t) = 1 from t = 0 into a clean column.
! Exact (Ogata and Banks, with v' = v/R, D' = D/R):
!   c = (erfc((x - v' t)/(2 sqrt(D' t))) + exp(v x/D) erfc((x + v' t)/(2 sqrt(D' t))))/2,
! so the front (x = v' t) has c = 0.5395067 at t = 1.5 and 0.5280705 at t = 3; at t = 3,
! c = 0.9328113 at x = 0.8 and 0.0880454 at x = 1.2. What entered, R times INTEGRAL(c), is
! R (v' t + D'/v'), so INTEGRAL(c) = t/3 + 0.01.
! Each time step meets the error limit, but the errors of the 140 steps that carry the front add
! up: at default controls the front reads 0.5098 at t = 3, 0.018 low, and a finer mesh does not
! help. A time error limit of 1e-5 (TERRLIM, the spatial one staying at ERRLIM) brings it within
! 6e-4, in 800 steps where the default takes 140.
! expect front[1] = 0.5395067 +- 1.5e-3
! expect front[2] = 0.5280705 +- 1.5e-3
! expect behind[2] = 0.9328113 +- 1.5e-3
! expect ahead[2] = 0.0880454 +- 1.5e-3
! expect held[1] = 0.51 +- 2e-4
! expect held[2] = 1.01 +- 2e-4

TITLE 'Chromatography column'
COORDINATES cartesian1
SELECT terrlim = 1e-5
VARIABLES c
DEFINITIONS
  v = 1
  D = 0.01
  K = 2
  xfront = v*t/(1 + K)
INITIAL VALUES c = 0
EQUATIONS
  c: (1 + K)*dt(c) + v*dx(c) = D*dxx(c)
BOUNDARIES
  REGION 1
    START (0) POINT VALUE(c) = 1 LINE TO (3)
TIME 0 TO 3
PLOTS
  FOR t = 1.5, 3
  ELEVATION(c) FROM (0) TO (3)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT EVAL(c, xfront) AS 'front'
    REPORT VAL(c, 0.8) AS 'behind'
    REPORT VAL(c, 1.2) AS 'ahead'
    REPORT INTEGRAL(c) AS 'held'
END
