! A narrow spot of heat carried across a plate at unit speed by a moving source, on a mesh that
! refines ahead of the spot and coarsens behind it. The source is made so that the spot keeps its
! shape: u = exp(-((x - v t)^2 + y^2)/w^2) with v = 1 and w = 0.08 solves
! dt(u) = div(grad(u)) + source, and the plate's edges are held at u.
! Exact: at t = 0.25, 0.5 and 1 the spot's centre passes (0.25, 0), (0.5, 0) and (1, 0), so u is
! 1 at the first point, exp(-0.05^2/w^2) = 0.676634 at the second and exp(-0.1^2/w^2) = 0.209611
! at the third; the heat stays at pi w^2 = 0.0201062. At the default controls the worst error
! is 1e-2 of the peak (at t = 0.5), five times the error limit, since the limit bounds each step
! and not their sum, and the undershoot ahead of the spot reaches -1.4e-3.
! expect first[1] = 1 +- 4e-3
! expect second[2] = 0.676634 +- 3e-3
! expect last[3] = 0.209611 +- 3e-3
! expect heat[1] = 0.0201062 +- 5e-5
! expect heat[3] = 0.0201062 +- 5e-5
! expect worst[2] = 0 +- 0.015
! expect lowest[2] = 0 +- 3e-3

TITLE 'Moving heat source'
VARIABLES u
DEFINITIONS
  v = 1
  w = 0.08
  xc = v*t
  r2 = (x - xc)^2 + y^2
  exact = EXP(-r2/w^2)
  source = exact*(2*v*(x - xc)/w^2 + 4/w^2 - 4*r2/w^4)
INITIAL VALUES u = exact
EQUATIONS
  u: dt(u) = div(grad(u)) + source
BOUNDARIES
  REGION 1
    START (-1, -1) VALUE(u) = exact LINE TO (2, -1) TO (2, 1) TO (-1, 1) TO CLOSE
TIME 0 TO 1
PLOTS
  FOR t = 0.25, 0.5, 1
  CONTOUR(u)
  GRID(x, y)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.25, 0) AS 'first'
    REPORT VAL(u, 0.5, 0.05) AS 'second'
    REPORT VAL(u, 1, 0.1) AS 'last'
    REPORT INTEGRAL(u) AS 'heat'
    REPORT GLOBALMAX(ABS(u - exact)) AS 'worst'
    REPORT GLOBALMIN(u) AS 'lowest'
END
