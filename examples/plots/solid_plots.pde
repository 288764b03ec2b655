! Plots of a solid: sections by cut planes, a painted surface, arrows in a section, the mesh and
! the mesh and a summary, each written as an EPS file beside the run.
! Exact: u = x^2 + y^2 + z^2 in the unit cube; over the top face it integrates to 5/3.
! expect centre = 0.75 +- 1e-3
! expect top = 1.6666667 +- 1e-3

TITLE 'Plots of a solid'
COORDINATES cartesian3
SELECT regrid = off  ngrid = 6
VARIABLES u
DEFINITIONS
  exact = x^2 + y^2 + z^2
EQUATIONS
  u: div(grad(u)) - 6 = 0
EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'top' z = 1
BOUNDARIES
  SURFACE 'bottom' VALUE(u) = exact
  SURFACE 'top' VALUE(u) = exact
  REGION 1
    START (0, 0) VALUE(u) = exact
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u) ON z = 0.5 PAINTED EPS
  CONTOUR(u) ON x + y = 1 EPS
  CONTOUR(u) ON y = 0.5 EPS
  CONTOUR(u) ON SURFACE 'top' PAINTED EPS
  SURFACE(u) ON z = 0.5 EPS
  VECTOR(-grad(u)) ON z = 0.5 EPS
  ELEVATION(u, exact) FROM (0, 0, 0) TO (1, 1, 1) EPS
  GRID(x, y, z) EPS
  SUMMARY('Values of a solid') EPS
    REPORT VAL(u, 0.5, 0.5, 0.5) AS 'centre'
    REPORT VOL_INTEGRAL(u) AS 'volume integral'
    REPORT SURF_INTEGRAL(NORMAL(grad(u)), 'top') AS 'flux through the top'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.5, 0.5) AS 'centre'
    REPORT SURF_INTEGRAL(u, 'top') AS 'top'
END
