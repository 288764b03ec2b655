! A rod whose left end is insulated and whose right end is held at a value g that is not given:
! g is a GLOBAL VARIABLE, fixed at every moment by the constraint that the rod keeps the heat it
! starts with, INTEGRAL(u) = 1. The equation of g has no time derivative; it is solved with the
! rod at each step.
! Exact: the heat of the rod changes by the flux through its right end alone, so the constraint
! holds only while that flux is zero: the held end is insulated as well, and the rod cools as
! u = 1 + cos(pi x) exp(-pi^2 t) from u = 1 + cos(pi x). So g = u(1) = 1 - exp(-pi^2 t):
! 0.1791313, 0.6272922 and 0.9928081 at t = 0.02, 0.1 and 0.5; and u(0) = 2 - g. At the default
! controls g comes out up to 1.3e-3 high: the error limit bounds each step against the size of u,
! which is 2.
! expect g[1] = 0.1791313 +- 1e-4
! expect g[2] = 0.6272922 +- 4e-3
! expect g[3] = 0.9928081 +- 2e-3
! expect left[1] = 1.8208687 +- 1e-4
! expect left[2] = 1.3727078 +- 4e-3
! expect left[3] = 1.0071919 +- 2e-3
! expect heat[2] = 1 +- 1e-6
! expect heat[3] = 1 +- 1e-6

TITLE 'Rod held at the value that keeps its heat'
COORDINATES cartesian1
VARIABLES u
GLOBAL VARIABLES g(threshold = 0.1)
INITIAL VALUES
  u = 1 + cos(pi*x)
  g = 0
EQUATIONS
  u: dt(u) = dxx(u)
  g: INTEGRAL(u) = 1
BOUNDARIES
  REGION 1
    START (0) POINT NATURAL(u) = 0
    LINE TO (1) POINT VALUE(u) = g
TIME 0 TO 0.5
PLOTS
  FOR t = 0.02, 0.1, 0.5
  SUMMARY EXPORT FILE 'result.txt'
    REPORT g AS 'g'
    REPORT VAL(u, 0) AS 'left'
    REPORT INTEGRAL(u) AS 'heat'
END
