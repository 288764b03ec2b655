! Plots of a curved solid: a uniformly heated cylinder with a cold wall. Its sections and its top
! follow the curved wall, and the GRID of the solid shows the curved cells.
! Exact: u = 1 - x^2 - y^2; over the section z = 0.5, as over the whole solid, it integrates to
! pi/2.
! expect on_axis = 1 +- 3e-3
! expect total = 1.570796 +- 5e-3

TITLE 'Plots of a curved solid'
COORDINATES cartesian3
SELECT regrid = off  ngrid = 3
VARIABLES u
EQUATIONS
  u: div(grad(u)) + 4 = 0
EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'top' z = 1
BOUNDARIES
  REGION 1
    START 'wall' (1, 0) VALUE(u) = 0
    ARC (CENTER = 0, 0) ANGLE = 360
PLOTS
  CONTOUR(u) ON z = 0.5 PAINTED EPS
  CONTOUR(u) ON x = 0 EPS
  GRID(x, y) ON z = 0.5 EPS
  CONTOUR(u) ON SURFACE 'top' EPS
  GRID(x, y, z + 0.3*u) PAINTED EPS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0, 0, 0.5) AS 'on_axis'
    REPORT VOL_INTEGRAL(u) AS 'total'
END
