! The table of examples/exchange/block_table_write.pde read back in three dimensions by a script
! that solves nothing. Its values vary along x and z alone, so a table read with its axes
! mixed up would show at once.
! Exact: u = cos(pi x) sinh(pi z)/sinh(pi): 0.225367 at (0.2, 0.5, 0.6), -0.055392 at
! (0.7, 0.1, 0.3); the integral of z cos(pi x) u over the block is
! (cosh(pi)/pi - sinh(pi)/pi^2)/(2 sinh(pi)) = 0.109090.
! after block_table_write.pde
! expect upper = 0.225367 +- 5e-4
! expect lower = -0.055392 +- 5e-4
! expect moment = 0.109090 +- 3e-4

TITLE 'Block table read back'
COORDINATES cartesian3
DEFINITIONS
  f = TABLE('block_table_write_output/block.tbl')
EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'top' z = 1
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(f) ON y = 0.5
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(f, 0.2, 0.5, 0.6) AS 'upper'
    REPORT VAL(f, 0.7, 0.1, 0.3) AS 'lower'
    REPORT INTEGRAL(z*cos(pi*x)*f) AS 'moment'
END
