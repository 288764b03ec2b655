! A block held at zero on its bottom and at cos(pi x) on its top, insulated on its sides; its
! solution is written as a table over the whole volume, which examples/exchange/block_table_read.pde
! reads back.
! Exact: u = cos(pi x) sinh(pi z)/sinh(pi): 0.225367 at (0.2, 0.5, 0.6), -0.055392 at
! (0.7, 0.1, 0.3).
! expect upper = 0.225367 +- 5e-4
! expect lower = -0.055392 +- 5e-4

TITLE 'Block written as a table'
COORDINATES cartesian3
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'top' z = 1
BOUNDARIES
  SURFACE 'bottom' VALUE(u) = 0
  SURFACE 'top' VALUE(u) = cos(pi*x)
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u) ON y = 0.5
  TABLE(u) FILE 'block.tbl'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.2, 0.5, 0.6) AS 'upper'
    REPORT VAL(u, 0.7, 0.1, 0.3) AS 'lower'
END
