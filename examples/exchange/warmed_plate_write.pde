! A plate warmed evenly inside while its edges warm at the same rate, starting from 1 + x y; at
! each plot time its temperature is written as a table, numbered by the plot time
! (warmed_1.tbl, warmed_2.tbl), which warmed_plate_read.pde takes up as a conductivity.
! Exact: u = 1 + x y + t, so 2.25 and 2.75 at (1.5, 0.5) at t = 0.5 and 1.
! expect written[1] = 2.25 +- 1e-5
! expect written[2] = 2.75 +- 1e-5

TITLE 'Warmed plate'
VARIABLES u
EQUATIONS
  u: dt(u) = div(grad(u)) + 1
INITIAL VALUES u = 1 + x*y
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 1 + x*y + t LINE TO (2, 0) TO (2, 1) TO (0, 1) TO CLOSE
TIME 0 TO 1
PLOTS
  FOR t = 0.5, 1
  CONTOUR(u)
  TABLE(u) FILE 'warmed.tbl'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 1.5, 0.5) AS 'written'
END
