! The two lowest modes of a rectangular membrane whose width grows stage by stage, with their
! eigenvalues and the squares of their values at a point kept as histories across the stages.
! Exact: on a w by 1 rectangle the lowest eigenvalues are pi^2 (1/w^2 + 1) and pi^2 (4/w^2 + 1)
! while w < 2. Each stage writes its own summary, so the first holds w = 1.1 and the third w = 1.5.
! expect lambda[1] = 18.0263023 +- 0.02
! expect lambda[5] = 14.2566349 +- 0.02
! expect lambda[6] = 27.4155678 +- 0.05

TITLE 'Staged modes'
SELECT regrid = off  ngrid = 12  errlim = 1e-4  modes = 2  stages = 3
VARIABLES u
DEFINITIONS
  w = STAGED(1.1, 1.25, 1.5)
EQUATIONS
  u: div(grad(u)) + lambda*u = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0 LINE TO (w, 0) TO (w, 1) TO (0, 1) TO CLOSE
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT LAMBDA AS 'lambda'
HISTORIES
  HISTORY(LAMBDA) EPS
  HISTORY(VAL(u^2, w/4, 0.5)) EPS
END
