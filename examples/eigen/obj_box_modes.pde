! The modes of a box 1 by 1 by 2 read from a surface mesh, held at 0 on every face.
! Exact: lambda = pi^2 (m^2 + n^2 + l^2/4): 2.25 pi^2 = 22.206610, 3 pi^2 = 29.608813, then
! 4.25 pi^2 = 41.945819 and 5.25 pi^2 = 51.815423 twice. Most random starts of the eigenvalue
! passes lead the refinement to a fifth mesh, where the third comes out about 1e-2 high; a few
! stop a mesh earlier, with the error just under its limit, and the third 6.5e-2 high: 1.6e-3
! of lambda, within the error limit of 2e-3.
! needs box.obj
! expect lambda[1] = 22.206610 +- 1e-2
! expect lambda[2] = 29.608813 +- 2e-2
! expect lambda[3] = 41.945819 +- 8e-2

TITLE 'Modes of a box read from a surface mesh'
COORDINATES cartesian3
SELECT modes = 3
VARIABLES u
MATERIALS 'box': k = 1
BOUNDARY CONDITIONS 'held': VALUE(u) = 0
EQUATIONS
  u: div(grad(u)) + lambda*u = 0
BOUNDARIES IMPORT OBJ 'box.obj'
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT lambda AS 'lambda'
    REPORT VOL_INTEGRAL(1) AS 'volume'
END
