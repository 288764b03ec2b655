! The modes of a strip that repeats every 2 along x, held at y = 0 and y = 1.
! Exact: lambda = (k pi)^2 + (n pi)^2 with whole k >= 0 and n >= 1; every k > 0 gives two
! modes, a sine and a cosine along the strip.
! expect lambda[1] = 9.869604 +- 0.01
! expect lambda[2] = 19.73921 +- 0.02
! expect lambda[3] = 19.73921 +- 0.02
! expect lambda[4] = 39.47842 +- 0.04

TITLE 'Modes of a periodic strip'
SELECT modes = 4
VARIABLES u
EQUATIONS
  u: del2(u) + lambda*u = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0 LINE TO (2, 0)
    NOBC(u) PERIODIC (x - 2, y) LINE TO (2, 1)
    VALUE(u) = 0 LINE TO (0, 1)
    NOBC(u) LINE TO CLOSE
PLOTS
  CONTOUR(u)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT LAMBDA AS 'lambda'
END
