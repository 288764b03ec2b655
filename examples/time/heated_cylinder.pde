! A cylinder of radius 1 and height 2, its axis along y, takes a unit heat flux through its wall
! from t = 0 and is insulated at both ends. With the divergence on the left of the equation,
! NATURAL(u) = 1 is heat going in.
! Exact: the heat in the cylinder is the wall's area times t, 4 pi t, at every time; once the
! radial modes have died away (exp(-14.68 t)) u = 2 t + r^2/2 - 1/4. The field is exported as a
! table that heated_table.pde reads back.
! expect heat[1] = 1.256637 +- 1e-4
! expect heat[2] = 12.56637 +- 1e-4
! expect inflow[2] = 12.56637 +- 1e-3
! expect axis[2] = 1.75 +- 2e-3
! expect wall[2] = 2.25 +- 2e-3

TITLE 'Heated cylinder'
COORDINATES ycylinder
VARIABLES u(threshold = 0.1)
EQUATIONS
  u: div(grad(u)) = dt(u)
BOUNDARIES
  REGION 1
    START (0, 0) NATURAL(u) = 0 LINE TO (1, 0)
    LABEL 'wall' NATURAL(u) = 1 LINE TO (1, 2) ENDLABEL 'wall'
    NATURAL(u) = 0 LINE TO (0, 2) TO CLOSE     ! the top, then the axis
TIME 0 TO 1
PLOTS
  FOR t = 0.1, 1
  ELEVATION(u) FROM (0, 1) TO (1, 1)
  CONTOUR(u) EXPORT FILE 'heat.tbl'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT t AS 'time'
    REPORT INTEGRAL(u) AS 'heat'
    REPORT SURF_INTEGRAL(NORMAL(grad(u)), 'wall') AS 'inflow'
    REPORT VAL(u, 0, 1) AS 'axis'
    REPORT VAL(u, 1, 1) AS 'wall'
END
