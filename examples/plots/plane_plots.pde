! The pictures of a field over the plane: contours, painted bands, a surface, arrows, the mesh,
! windows and regions, each written as an EPS file beside the run.
! Exact: u = x^2 + y^2 on the square -1 < x, y < 1; the insert is a material of its own, whose
! conductivity is the same but whose "mark" differs, so that plots split there.
! expect centre = 0 +- 1e-6
! expect corner = 0.5 +- 1e-6
! expect total = 2.6666667 +- 1e-6

TITLE 'Plots of a plane'
SELECT regrid = off  ngrid = 12
VARIABLES u
DEFINITIONS
  k = 1
  mark = 0
  exact = x^2 + y^2
EQUATIONS
  u: div(k*grad(u)) - 4 = 0
BOUNDARIES
  REGION 1
    START 'rim' (-1, -1) VALUE(u) = exact
    LINE TO (1, -1) TO (1, 1) TO (-1, 1) TO CLOSE
  REGION 2 'insert'
    mark = 1
    START (-0.3, -0.3) LINE TO (0.6, -0.3) TO (0.6, 0.6) TO (-0.3, 0.6) TO CLOSE
PLOTS
  CONTOUR(u) EPS
  CONTOUR(u) PAINTED EPS
  CONTOUR(u, (1 + mark)*dx(u)) EPS
  CONTOUR(u + 0.01) LOG EPS
  CONTOUR(u) RANGE(0, 3) PAINTED EPS
  CONTOUR(u) FIXED RANGE(0, 1) PAINTED EPS
  CONTOUR FIELDMAP(u) AT (0.9, 0.2) (0.9, 0.5) (0.9, 0.8) (-0.9, -0.4) EPS
  CONTOUR(u) ZOOM(0, 0, 0.5, 0.5) EPS
  CONTOUR(u) FRAME(-0.5, -0.5, 1, 1) PAINTED EPS
  CONTOUR(u) ON GRID(x + u/10, y) EPS
  CONTOUR(u) ON REGION 'insert' PAINTED EPS
  CONTOUR(u) AS 'Integrated' INTEGRATE EPS
  SURFACE(u) EPS
  SURFACE(u) MESH EPS
  VECTOR(-k*grad(u)) EPS
  VECTOR(-k*grad(u)) NORM NOTIPS EPS
  GRID(x + u/20, y + u/20) EPS
  GRID(x, y) PAINTMATERIALS NOLINES EPS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0, 0) AS 'centre'
    REPORT VAL(u, 0.5, 0.5) AS 'corner'
    REPORT INTEGRAL(u) AS 'total'
END
