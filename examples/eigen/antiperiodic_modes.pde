! The modes of a strip 1 wide whose two ends are joined with a change of sign: u(x + 1, y) =
! -u(x, y), held at y = 0 and free at y = 1.
! Exact: lambda = ((2n + 1)^2 + (m - 1/2)^2) pi^2 with whole n >= 0 and m >= 1, each twice (a
! sine and a cosine along the strip): 1.25 pi^2 = 12.337006 twice, 3.25 pi^2 = 32.076214 twice,
! 7.25 pi^2 = 71.554632 twice. Each mode is the negative of itself across the strip, so the sum of
! its values at the two ends is 0 (a PERIODIC join would make it twice the value).
! expect lambda[1] = 12.337006 +- 5e-5
! expect lambda[2] = 12.337006 +- 5e-5
! expect lambda[3] = 32.076214 +- 5e-5
! expect lambda[4] = 32.076214 +- 5e-5
! expect lambda[5] = 71.554632 +- 0.03
! expect lambda[6] = 71.554632 +- 0.03
! expect seam[1] = 0 +- 1e-9
! expect seam[2] = 0 +- 1e-9
! expect seam[3] = 0 +- 1e-9
! expect seam[4] = 0 +- 1e-9
! expect seam[5] = 0 +- 1e-9
! expect seam[6] = 0 +- 1e-9

TITLE 'Modes of an antiperiodic strip'
SELECT modes = 6
VARIABLES u
EQUATIONS
  u: del2(u) + lambda*u = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0 LINE TO (1, 0)
    NOBC(u) ANTIPERIODIC (x - 1, y) LINE TO (1, 1)
    NATURAL(u) = 0 LINE TO (0, 1)
    NOBC(u) LINE TO CLOSE
PLOTS
  CONTOUR(u)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT LAMBDA AS 'lambda'
    REPORT (VAL(u, 0, 0.7) + VAL(u, 1, 0.7))/GLOBALMAX(abs(u)) AS 'seam'
END
