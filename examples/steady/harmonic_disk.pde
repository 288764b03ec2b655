! A harmonic function on a disc, held on the upper half of the rim and given its normal slope on the lower half.
! Exact: u = exp(x) sin(y); on the rim du/dn = exp(x)(x sin(y) + y cos(y)).
! expect inside = 0.5256598 +- 5e-4
! expect total = 0 +- 1e-4
! expect rim_flux = 0 +- 1e-3

TITLE 'Harmonic disc'
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
BOUNDARIES
  REGION 1
    START 'upper' (1, 0) VALUE(u) = exp(x)*sin(y)
    ARC (CENTER = 0, 0) ANGLE = 180
    NATURAL(u) = exp(x)*(x*sin(y) + y*cos(y))
    ARC (CENTER = 0, 0) ANGLE = 180
PLOTS
  CONTOUR(u)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.3, 0.4) AS 'inside'
    REPORT INTEGRAL(u) AS 'total'
    REPORT LINE_INTEGRAL(NORMAL(grad(u))) AS 'rim_flux'
END
