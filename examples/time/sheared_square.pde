! A square sheared by its mesh motion: the top slides at speed 1 while the bottom stays, and the
! regridding swaps the sides of triangles that the shear flattens.
! Exact: u = x^2 + y^2 stays where it is; the area stays 1 and the top corner moves to x = 2.
! expect area = 1 +- 1e-6
! expect top = 7.06 +- 1e-4
! expect misfit = 0 +- 1e-6
! expect xm = 2.5 +- 1e-6

TITLE 'Sheared square'
SELECT ngrid = 6  reconnect = 1
VARIABLES
  u
  xm = MOVE(x)
INITIAL VALUES u = x^2 + y^2
EULERIAN EQUATIONS
  u: div(grad(u)) - 4 = dt(u)
  xm: div(grad(xm)) = 0    ! spreads the velocity of the walls over the mesh
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = x^2 + y^2 VELOCITY(xm) = y
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 2
PLOTS
  FOR t = 2
  SUMMARY EXPORT FILE 'result.txt'
    REPORT INTEGRAL(1) AS 'area'
    REPORT VAL(u, 2.5, 0.9) AS 'top'
    REPORT INTEGRAL(abs(u - x^2 - y^2)) AS 'misfit'
    REPORT VAL(xm, 2.5, 0.9) AS 'xm'
END
