! The modes of a square membrane free on all its sides. Without a held value 0 is an eigenvalue,
! with a constant mode; a constraint that the mode integrates to zero takes it away, in place of a
! shift of the equation.
! Exact: cos(m pi x) cos(n pi y), lambda = (m^2 + n^2) pi^2 without m = n = 0: pi^2 = 9.869604
! twice, then 2 pi^2 = 19.739209.
! expect lambda[1] = 9.869604 +- 2e-3
! expect lambda[2] = 9.869604 +- 2e-3
! expect lambda[3] = 19.739209 +- 4e-3
! expect mean[1] = 0 +- 1e-8
! expect mean[3] = 0 +- 1e-8

TITLE 'Free square'
SELECT modes = 3
VARIABLES u
EQUATIONS
  u: div(grad(u)) + lambda*u = 0
CONSTRAINTS
  INTEGRAL(u) = 0
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT LAMBDA AS 'lambda'
    REPORT INTEGRAL(u) AS 'mean'
END
