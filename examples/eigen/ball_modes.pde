! The lowest modes of a ball of radius 1 held at zero on its surface, drawn as a half disc in the
! (r, z) plane with the axis of revolution along z; only modes that do not turn about the axis
! appear.
! Exact: lambda = k^2 with k the first zero of the spherical Bessel functions j0, j1 and j2:
! pi, 4.493409 and 5.763459.
! expect lambda[1] = 9.869604 +- 0.01
! expect lambda[2] = 20.19073 +- 0.03
! expect lambda[3] = 33.21746 +- 0.05

TITLE 'Modes of a ball'
COORDINATES ycylinder('r', 'z')
SELECT modes = 3
VARIABLES u
EQUATIONS
  u: div(grad(u)) + lambda*u = 0
BOUNDARIES
  REGION 1
    START (0, -1) VALUE(u) = 0
    ARC (CENTER = 0, 0) ANGLE = 180
    NATURAL(u) = 0 LINE TO CLOSE
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT LAMBDA AS 'lambda'
END
