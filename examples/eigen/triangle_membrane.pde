! The lowest modes of a membrane stretched over an equilateral triangle of side 1.
! Exact: lambda = 16 pi^2 (m^2 + m n + n^2)/9; the second value belongs to two modes.
! expect lambda[1] = 52.63789 +- 0.05
! expect lambda[2] = 122.8217 +- 0.15
! expect lambda[3] = 122.8217 +- 0.15

TITLE 'Triangular membrane'
SELECT modes = 3
VARIABLES u
EQUATIONS
  u: div(grad(u)) + lambda*u = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0
    LINE TO (1, 0) TO (0.5, sqrt(3)/2) TO CLOSE
PLOTS
  CONTOUR(u)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT LAMBDA AS 'lambda'
END
