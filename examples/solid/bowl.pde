! A potential in a basin whose floor is flat and whose top is the bowl z = 1 + 2x^2, meshed
! finer where the top bends (CURVATURE 15 degrees), on the plan's edges as well as inside.
! Exact: u = x^2 - z^2, which is harmonic; the volume is 5/3 and the integral of u is
! 1/3 + 2/5 - (1 + 2 + 12/5 + 8/7)/3 = -1.447619. The cells are quadratic and bend their legs
! onto the top, which is itself quadratic, so the mesh holds the bowl to about 1e-6, where flat
! triangles 0.065 apart would hold 0.065^2/2 = 2e-3 too much; u, quadratic as well, is then
! found to the solver's tolerance, 1e-4 of its size.
! expect inside = -0.11 +- 1e-4
! expect volume = 1.666667 +- 1e-4
! expect total = -1.447619 +- 2e-4

TITLE 'Bowl'
COORDINATES cartesian3
SELECT regrid = off  ngrid = 5  curvature = 15  errlim = 1e-4
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION
  SURFACE z = 0
  SURFACE z = 1 + 2*x^2
BOUNDARIES
  SURFACE 1 VALUE(u) = x^2 - z^2
  SURFACE 2 VALUE(u) = x^2 - z^2
  REGION 1
    START (0, 0) VALUE(u) = x^2 - z^2
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.5, 0.6) AS 'inside'
    REPORT VOL_INTEGRAL(1) AS 'volume'
    REPORT VOL_INTEGRAL(u) AS 'total'
END
