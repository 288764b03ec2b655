! The modes of a square membrane: a contour and a surface of each mode, and a summary of all
! modes side by side, written as EPS files.
! Exact: on the unit square the eigenvalues are pi^2 (m^2 + n^2).
! expect lambda[1] = 19.7392088 +- 0.02
! expect lambda[2] = 49.3480220 +- 0.1
! expect lambda[3] = 49.3480220 +- 0.1

TITLE 'Plots of modes'
SELECT regrid = off  ngrid = 12  errlim = 1e-4  modes = 3
VARIABLES u
EQUATIONS
  u: div(grad(u)) + lambda*u = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u) PAINTED EPS
  SURFACE(u) EPS
  MODAL SUMMARY EPS
    REPORT LAMBDA AS 'lambda'
    REPORT INTEGRAL(u^2) AS 'norm'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT LAMBDA AS 'lambda'
END
