! Reads back the table of the heated cylinder's last time, exported by heated_cylinder.pde, and
! gives it to a steady problem on the same section as the values on its boundary.
! Exact: the table holds 2 t + r^2/2 - 1/4 at t = 1, whose Laplacian in cylindrical coordinates
! is 2, so v solving div(grad(v)) = 2 with these values is the table itself, to within the error
! of the time run (about 1e-4 inside, at default controls).
! after heated_cylinder.pde
! expect axis = 1.75 +- 2e-3
! expect wall = 2.25 +- 2e-3
! expect misfit = 0 +- 4e-4

TITLE 'Heated table'
COORDINATES ycylinder
VARIABLES v
DEFINITIONS
  f = TABLE('heated_cylinder_output/heat_2.tbl')
EQUATIONS
  v: div(grad(v)) = 2
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(v) = f LINE TO (1, 0) TO (1, 2) TO (0, 2)
    NATURAL(v) = 0 LINE TO CLOSE
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(f, 0, 1) AS 'axis'
    REPORT VAL(f, 1, 1) AS 'wall'
    REPORT VAL(v - f, 0.5, 1.3) AS 'misfit'
END
