! A cable whose inner conductor (radius 1/2, potential 1) sits off the centre of the outer one
! (radius 2, potential 0) by 0.8, with a dielectric of permittivity 2 between them. The
! capacitance per length is found twice: from the stored energy, and from the charge on the
! inner conductor.
! Exact: C = 2 pi eps/arccosh((a^2 + b^2 - d^2)/(2 a b)) = 10.5048486. The potential is
! (ln(|z - p|/|z - q|) - f0)/(f1 - f0), with the limit points p = 0.8654092 and q = 4.6220908
! that both circles invert into each other (p q = b^2, (p - d)(q - d) = a^2).
! expect area = 11.7809724 +- 2e-4
! expect by_energy = 10.5048486 +- 1e-3
! expect by_charge = 10.5048486 +- 5e-3
! expect outer_charge = -10.5048486 +- 5e-3
! expect wide_side = 0.2219639 +- 1e-4
! expect narrow_side = 0.4130916 +- 1e-4
! expect above = 0.3726756 +- 1e-4

TITLE 'Eccentric cable'
VARIABLES u
DEFINITIONS
  eps = 2
EQUATIONS
  u: div(eps*grad(u)) = 0
BOUNDARIES
  REGION 'gap'
    START 'outer' (2, 0) VALUE(u) = 0 ARC (CENTER = 0, 0) ANGLE = 360
    START 'inner' (1.3, 0) VALUE(u) = 1 ARC (CENTER = 0.8, 0) ANGLE = -360
PLOTS
  CONTOUR(u)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT INTEGRAL(1) AS 'area'
    REPORT INTEGRAL(eps*grad(u)^2) AS 'by_energy'
    REPORT LINE_INTEGRAL(eps*NORMAL(grad(u)), 'inner') AS 'by_charge'
    REPORT LINE_INTEGRAL(eps*NORMAL(grad(u)), 'outer') AS 'outer_charge'
    REPORT VAL(u, -1, 0) AS 'wide_side'
    REPORT VAL(u, 1.65, 0) AS 'narrow_side'
    REPORT VAL(u, 0.8, 1.1) AS 'above'
END
