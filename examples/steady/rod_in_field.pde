! A dielectric rod of permittivity 4 placed across a uniform electric field of strength 1; the
! outer circle carries the potential of the exact solution, so nothing is lost by cutting the
! plane off there. The rod and the air are two regions with one shared circle.
! Exact: inside, a uniform field 2/(eps + 1); outside,
! phi = -x (1 - (eps - 1)/(eps + 1)/r^2).
! expect inside_potential = -0.2 +- 1e-3
! expect inside_field = 0.4 +- 2e-3
! expect outside_potential = -1.223077 +- 2e-3
! expect field_above = 0.85 +- 3e-3

TITLE 'Dielectric rod in a field'
VARIABLES phi
DEFINITIONS
  eps = 1
  ratio = (4 - 1)/(4 + 1)
  outside = -x*(1 - ratio/(x^2 + y^2))
EQUATIONS
  phi: div(eps*grad(phi)) = 0
BOUNDARIES
  REGION 'air'
    START (3, 0) VALUE(phi) = outside
    ARC (CENTER = 0, 0) ANGLE = 360
  REGION 'rod' eps = 4
    START (1, 0) ARC (CENTER = 0, 0) ANGLE = 360
PLOTS
  CONTOUR(phi) PAINTED
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(phi, 0.5, 0.3) AS 'inside_potential'
    REPORT VAL(-dx(phi), 0.2, -0.4) AS 'inside_field'
    REPORT VAL(phi, 1.5, 1) AS 'outside_potential'
    REPORT VAL(-dx(phi), 0, 2) AS 'field_above'
END
