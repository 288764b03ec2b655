! A string held at one end and tied to a spring at the other: -u'' = lambda u, u(0) = 0,
! u'(1) = -u(1). The spring's condition depends on u.
! Exact: lambda = s^2 with tan(s) = -s, s = 2.028758 and 4.913180.
! expect lambda[1] = 4.115858 +- 2e-3
! expect lambda[2] = 24.13934 +- 0.01

TITLE 'String on a spring'
COORDINATES cartesian1
SELECT modes = 2
VARIABLES u
EQUATIONS
  u: dxx(u) + lambda*u = 0
BOUNDARIES
  REGION 1
    START (0) POINT VALUE(u) = 0
    LINE TO (1) POINT NATURAL(u) = -u
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT LAMBDA AS 'lambda'
END
