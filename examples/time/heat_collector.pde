! A rod with cold ends loses its heat, and a collector, one number with its own equation, gathers
! what the rod holds and leaks it again: dg/dt = INTEGRAL(u) - g.
! Exact: u = exp(-pi^2 t) sin(pi x), INTEGRAL(u) = 2 exp(-pi^2 t)/pi, so
! g = 2 (exp(-t) - exp(-pi^2 t))/(pi (pi^2 - 1)).
! expect collected = 0.0430178 +- 3e-4
! expect rod = 0.0058184 +- 5e-5

TITLE 'Heat collector'
SELECT terrlim = 1e-5   ! the rod's heat falls by a factor 140, and the errors of the steps add up
COORDINATES cartesian1
VARIABLES u
GLOBAL VARIABLES g(threshold = 0.01)
INITIAL VALUES
  u = sin(pi*x)
  g = 0
EQUATIONS
  u: dt(u) = dxx(u)
  g: dt(g) = INTEGRAL(u) - g
BOUNDARIES
  REGION 1
    START (0) POINT VALUE(u) = 0
    LINE TO (1) POINT VALUE(u) = 0
TIME 0 TO 0.5
PLOTS
  FOR t = 0.5
  SUMMARY EXPORT FILE 'result.txt'
    REPORT g AS 'collected'
    REPORT VAL(u, 0.3) AS 'rod'
END
