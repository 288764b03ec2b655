! The lowest modes of a prism of height 1 on the L-shaped plan of three unit squares, held at zero
! on all its faces; sections at mid-height and across one arm show the modes.
! Exact: the modes are those of the L-shaped membrane times sin(pi z), so lambda is the
! membrane's, 9.6397238 and 15.197252, plus pi^2. The first, singular along the re-entrant
! edge, comes out about 7e-3 high on the mesh that the default error limit gives. The second
! comes out 3e-4 to 1e-3 high, and up to 3e-3 when the random start of the eigenvalue passes
! leads the refinement to a coarser mesh: about 1e-4 of lambda, well within the error limit.
! expect lambda[1] = 19.509328 +- 0.02
! expect lambda[2] = 25.066856 +- 5e-3

TITLE 'L-shaped prism'
COORDINATES cartesian3
SELECT modes = 2
VARIABLES u
EQUATIONS
  u: div(grad(u)) + lambda*u = 0
EXTRUSION z = 0, 1
BOUNDARIES
  SURFACE 1 VALUE(u) = 0
  SURFACE 2 VALUE(u) = 0
  REGION 1
    START (-1, -1) VALUE(u) = 0
    LINE TO (0, -1) TO (0, 0) TO (1, 0) TO (1, 1) TO (-1, 1) TO CLOSE
PLOTS
  CONTOUR(u) ON z = 0.5 PAINTED
  CONTOUR(u) ON x = -0.5
  SUMMARY EXPORT FILE 'result.txt'
    REPORT lambda AS 'lambda'
END
