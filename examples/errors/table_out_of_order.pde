! A conductivity read from a table file whose x values are out of order. The place of the fault
! is a line and column of the table file, and the message names that file.
! needs table_out_of_order.tbl
! expect error "Table coordinates must be monotonic increasing."
! expect error "The line and column are those of table_out_of_order.tbl."

TITLE 'Table out of order'
VARIABLES u
DEFINITIONS
  k = TABLE('table_out_of_order.tbl')
EQUATIONS
  u: div(k*grad(u)) + 1 = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u)
END
