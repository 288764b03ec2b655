! A solute carried along at Peclet number 10^5 against a held outlet:
! D c'' - U c' = 0 on 0 < x < 1 with c = 0 at the inlet and 1 at the outlet, D = 1e-5, U = 1.
! Exact: c = (exp(U (x - 1)/D) - exp(-U/D))/(1 - exp(-U/D)): 0 but in a layer 1e-5 thick at the
! outlet, where c = exp(-1) = 0.3678794 at x = 1 - 1e-5.
! The default measure of the error looks at the curvature of each cell's solution, which a layer
! far thinner than the first mesh's cells hardly shows: with it the run ends on its first mesh,
! at status 0, the whole rise in the last cell: c(1 - 1e-5) = 0.998, and 0.51 off at worst. The
! residual measure, SELECT GALERKIN_ERROR, sees how far the equation is from being met there, and
! refines into the layer in a few passes.
! expect middle = 0 +- 1e-6
! expect c_layer = 0.3678794 +- 2e-3
! expect worst = 0 +- 2e-3

TITLE 'Thin outlet layer'
COORDINATES cartesian1
SELECT galerkin_error
VARIABLES c
DEFINITIONS
  D = 1e-5
  U = 1
  cexact = (exp(U*(x - 1)/D) - exp(-U/D))/(1 - exp(-U/D))
EQUATIONS
  c: D*dxx(c) - U*dx(c) = 0
BOUNDARIES
  REGION 1
    START (0) POINT VALUE(c) = 0
    LINE TO (1) POINT VALUE(c) = 1
PLOTS
  ELEVATION(c, cexact) FROM (0.999) TO (1)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(c, 0.5) AS 'middle'
    REPORT VAL(c, 1 - D/U) AS 'c_layer'
    REPORT GLOBALMAX(abs(c - cexact)) AS 'worst'
END
