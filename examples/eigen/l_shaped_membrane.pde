! The lowest modes of an L-shaped membrane made of three unit squares, held at zero on its edge.
! The first mode is singular at the re-entrant corner, where its slope grows as r^(-1/3), and the
! mesh is refined there. The third mode is sin(pi x) sin(pi y), which vanishes on the two sides of
! the corner: lambda = 2 pi^2.
! Exact: the first two eigenvalues are known to many digits, 9.6397238 and 15.197252.
! At ERRLIM 1e-4 the first eigenvalue comes out 5e-4 high (at the default limit, 5e-3): the
! corner is what limits it, and the smooth modes come within 1e-4.
! expect lambda[1] = 9.6397238 +- 2e-3
! expect lambda[2] = 15.197252 +- 5e-4
! expect lambda[3] = 19.739209 +- 5e-4

TITLE 'L-shaped membrane'
SELECT modes = 3  errlim = 1e-4
VARIABLES u
EQUATIONS
  u: div(grad(u)) + lambda*u = 0
BOUNDARIES
  REGION 1
    START (-1, -1) VALUE(u) = 0
    LINE TO (0, -1) TO (0, 0) TO (1, 0) TO (1, 1) TO (-1, 1) TO CLOSE
PLOTS
  GRID(x, y)
  CONTOUR(u) PAINTED
  SUMMARY EXPORT FILE 'result.txt'
    REPORT lambda AS 'lambda'
END
