! A concentrated spot of heat spreading in a plate; the edges are held at the values of the
! free-space solution, and the mesh must follow the spot as it widens.
! Exact: u = exp(-r^2/(4 D s))/(4 pi D s) with s = t + 0.05; the total heat stays 1.
! With the default error limit the peak comes out some 0.4 percent low, since the errors of the
! steps add up; the limit is tightened here.
! expect time[1] = 0.2 +- 1e-6
! expect centre[1] = 3.183099 +- 3e-3
! expect off_centre[1] = 0.8674956 +- 1e-3
! expect total[1] = 1 +- 5e-4
! expect time[2] = 1 +- 1e-6
! expect centre[2] = 0.7578807 +- 6e-4
! expect off_centre[2] = 0.5561300 +- 6e-4
! expect far[2] = 0.0910563 +- 2e-4
! expect total[2] = 1 +- 5e-4

TITLE 'Spreading spot'
SELECT errlim = 1e-4
VARIABLES u
DEFINITIONS
  D = 0.1
  s = t + 0.05
  exact = exp(-(x^2 + y^2)/(4*D*s))/(4*pi*D*s)
INITIAL VALUES u = exact
EQUATIONS
  u: dt(u) = D*div(grad(u))
BOUNDARIES
  REGION 1
    START (-2, -2) VALUE(u) = exact
    LINE TO (2, -2) TO (2, 2) TO (-2, 2) TO CLOSE
TIME 0 TO 1
PLOTS
  FOR t = 0.2, 1
  CONTOUR(u)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT t AS 'time'
    REPORT VAL(u, 0, 0) AS 'centre'
    REPORT VAL(u, 0.3, 0.2) AS 'off_centre'
    REPORT VAL(u, 0.8, -0.5) AS 'far'
    REPORT INTEGRAL(u) AS 'total'
END
