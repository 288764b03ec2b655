! The modes of a 2 by 1 membrane whose right half is four times as heavy. Its edges are fixed but
! for the top, which is free (NATURAL). The heavy half is a region drawn over the light one.
! Exact: u = X(x) sin(k y) with k = (n - 1/2) pi, the half-waves that a free top allows; X is
! sin(a x) on the left and B sin(b (2 - x)) on the right, with a^2 = lambda - k^2 and
! b^2 = 4 lambda - k^2, and X and its slope continuous at x = 1: a cos(a) sin(b) + b cos(b) sin(a) = 0.
! Its roots give lambda = 1.722043, 5.898490 (n = 1), 7.188111 (n = 2), 11.465114 (n = 1) and
! 12.444508 (n = 2).
! expect lambda[1] = 1.722043 +- 2e-4
! expect lambda[2] = 5.898490 +- 5e-4
! expect lambda[3] = 7.188111 +- 5e-4
! expect lambda[4] = 11.465114 +- 2e-3
! expect lambda[5] = 12.444508 +- 2e-3

TITLE 'Membrane with a heavy half'
! A sixth mode is asked for so that the fifth, close above the fourth, settles as well as the others.
SELECT modes = 6
VARIABLES u
DEFINITIONS
  rho = 1
EQUATIONS
  u: div(grad(u)) + lambda*rho*u = 0
BOUNDARIES
  REGION 'light'
    START (0, 0) VALUE(u) = 0 LINE TO (2, 0) TO (2, 1)
    NATURAL(u) = 0 LINE TO (0, 1)
    VALUE(u) = 0 LINE TO CLOSE
  REGION 'heavy' rho = 4
    START (1, 0) LINE TO (2, 0) TO (2, 1) TO (1, 1) TO CLOSE
PLOTS
  CONTOUR(u)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT lambda AS 'lambda'
END
