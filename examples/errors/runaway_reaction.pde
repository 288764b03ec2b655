! A reaction that feeds itself faster than it grows, dt(u) = u^2 with u = 1 at the start, runs away
! in a finite time: u = 1/(1 - t) becomes infinite at t = 1, and no step is small enough to pass
! it. The run stops with status 1 when the step has fallen to nothing, and the message says where
! the solution had grown to, and when. Even out (u evenly 1, the ends insulated) the rod has no
! answer at t = 2.
! expect error "Timestep has fallen below halt threshhold!"
! expect error "U is largest near"
! expect error "a solution that grows without bound in a finite time."

TITLE 'Runaway reaction'
COORDINATES cartesian1
VARIABLES u
INITIAL VALUES
  u = 1
EQUATIONS
  u: dt(u) = dxx(u) + u^2
BOUNDARIES
  REGION 1
    START (0) POINT NATURAL(u) = 0
    LINE TO (1) POINT NATURAL(u) = 0
TIME 0 TO 2
PLOTS
  FOR t = 2
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5) AS 'middle'
END
