! The lowest modes of a solid cylinder of radius 1 and length 2, held at zero on its surface and
! drawn in the (z, r) half-plane with the axis of revolution along x; only modes that do not turn
! about the axis appear.
! Exact: lambda = j^2 + (n pi/2)^2 with j = 2.404826 the first zero of J0 and n = 1, 2, 3 (the
! next zero of J0 gives 32.94, above them).
! expect lambda[1] = 8.250587 +- 2e-3
! expect lambda[2] = 15.65279 +- 4e-3
! expect lambda[3] = 27.98980 +- 8e-3

TITLE 'Modes of a cylinder'
COORDINATES xcylinder
SELECT modes = 3
VARIABLES u
EQUATIONS
  u: div(grad(u)) + lambda*u = 0
BOUNDARIES
  REGION 1
    START (0, 0) NATURAL(u) = 0 LINE TO (2, 0)     ! the axis
    VALUE(u) = 0 LINE TO (2, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT LAMBDA AS 'lambda'
END
