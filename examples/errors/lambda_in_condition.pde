! An eigenvalue problem with LAMBDA in a boundary condition, as a Steklov problem or a mass on a
! boundary would have it. The modes take their mass from the equations' sources alone, so the
! condition would be solved with the last pass's eigenvalue in place of LAMBDA, and the modes
! would be those of another problem (9.869604 here, where the first mode of this one is 2.702567).
! expect error "LAMBDA cannot stand in a boundary condition."

TITLE 'Eigenvalue in a condition'
SELECT modes = 2
VARIABLES u
EQUATIONS
  u: div(grad(u)) + lambda*u = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1)
    NATURAL(u) = lambda*u LINE TO (0, 1)
    VALUE(u) = 0 LINE TO CLOSE
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT LAMBDA AS 'lambda'
END
