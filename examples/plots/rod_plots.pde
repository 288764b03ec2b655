! Plots of a one-dimensional problem: elevations over the whole rod and part of it, and the mesh
! moved by the solution, each written as an EPS file.
! Exact: u = x (1 - x), whose integral is 1/6.
! expect centre = 0.25 +- 1e-6
! expect total = 0.1666667 +- 1e-6

TITLE 'Plots of a rod'
COORDINATES cartesian1
SELECT regrid = off
VARIABLES u
EQUATIONS
  u: div(grad(u)) + 2 = 0
BOUNDARIES
  REGION 1
    START (0) POINT VALUE(u) = 0 LINE TO (1) POINT VALUE(u) = 0
PLOTS
  ELEVATION(u, dx(u)) EPS
  ELEVATION(u) FROM (0.2) TO (0.7) EPS
  GRID(x + u) EPS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5) AS 'centre'
    REPORT INTEGRAL(u) AS 'total'
END
