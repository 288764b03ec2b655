! A spring at rest for most of a long run, set ringing at t = 500 when its anchor moves to 1:
! u' = w v, v' = -w (u - s) - d v, so u'' + d u' + w^2 (u - s) = 0 with w = 1e4 and d = 50.
! After the step the spring rings about u = 1 some 800 periods of 6.3e-4 long, its swing
! falling as exp(-d (t - 500)/2), and the steps, a few millionths long, carry the run on by less
! than a thousandth of the 500 it has run for tens of thousands of steps. Each of them moves
! the spring, and the run goes on to its end.
! Exact: the swing is exp(-12.5) = 3.7e-6 at t = 500.5, so u = 1 and v = 0 there to that size,
! and at rest at t = 1000.
! expect u[1] = 1 +- 1e-5
! expect v[1] = 0 +- 1e-5
! expect u[2] = 1 +- 1e-6
! expect v[2] = 0 +- 1e-6

TITLE 'A spring set ringing late in a long run'
COORDINATES cartesian1
SELECT ngrid = 2  regrid = off
VARIABLES u(threshold = 0.01)  v(threshold = 0.01)
DEFINITIONS
  w = 1e4  d = 50
  ! the anchor, moved in a sixtieth of a period
  s = SWAGE(t - 500, 0, 1, 1e-5)
EQUATIONS
  u: dt(u) = w*v
  v: dt(v) = -w*(u - s) - d*v
BOUNDARIES
  REGION 1
    START (0) LINE TO (1)
TIME 0 TO 1000 CRITICAL 500
PLOTS
  FOR t = 500.5, 1000
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5) AS 'u'  REPORT VAL(v, 0.5) AS 'v'
END
