! An eigenvalue run whose equation has no eigenvalue in it: SELECT MODES asks for modes, but the
! equation is written with the eigenvalue of the lowest mode put in by hand, 2 pi^2 ~ 20, and no
! LAMBDA. The modes have no mass and no free direction, and the run stops with status 1 and says
! that LAMBDA is missing. Written del2(u) + lambda*u = 0 it finds lambda = 2 pi^2, 5 pi^2 twice.
! expect error "MODES = 3 asks for more modes than the 0 free unknowns can carry"
! expect error "None of the equations holds LAMBDA, which stands for the eigenvalue"

TITLE 'Square drum without its eigenvalue'
SELECT modes = 3
VARIABLES u
EQUATIONS
  u: del2(u) + 20*u = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT LAMBDA AS 'lambda'
END
