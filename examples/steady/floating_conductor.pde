! The eccentric cable of eccentric_cable.pde with its inner conductor left floating: it carries a
! charge Q = 2 per length, and its potential V, a global variable, is whatever makes the charge
! that the field shows on it (the flux of eps grad(u) into it) equal Q. The outer one is earthed.
! Exact: V = Q/C with C = 2 pi eps/arccosh((a^2 + b^2 - d^2)/(2 a b)) = 10.5048486, so
! V = 0.1903883; the potential is V times that of the cable held at 1: 0.0422593 on the wide
! side, 0.0786478 on the narrow side and 0.0709531 above the inner conductor. The outer one
! holds -Q, and the energy, the integral of eps grad(u)^2, is Q^2/C = 0.3807765.
! V comes from a flux on a curved boundary, and carries its error, some parts in 1e4.
! expect potential = 0.1903883 +- 1.5e-4
! expect charge = 2 +- 1e-6
! expect outer_charge = -2 +- 2e-3
! expect energy = 0.3807765 +- 5e-4
! expect wide_side = 0.0422593 +- 5e-5
! expect narrow_side = 0.0786478 +- 5e-5
! expect above = 0.0709531 +- 5e-5

TITLE 'Floating conductor'
VARIABLES u
GLOBAL VARIABLES V
DEFINITIONS
  eps = 2
  Q = 2
EQUATIONS
  u: div(eps*grad(u)) = 0
  V: LINE_INTEGRAL(eps*NORMAL(grad(u)), 'inner') = Q
BOUNDARIES
  REGION 'gap'
    START 'outer' (2, 0) VALUE(u) = 0 ARC (CENTER = 0, 0) ANGLE = 360
    START 'inner' (1.3, 0) VALUE(u) = V ARC (CENTER = 0.8, 0) ANGLE = -360
PLOTS
  CONTOUR(u)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT V AS 'potential'
    REPORT LINE_INTEGRAL(eps*NORMAL(grad(u)), 'inner') AS 'charge'
    REPORT LINE_INTEGRAL(eps*NORMAL(grad(u)), 'outer') AS 'outer_charge'
    REPORT INTEGRAL(eps*grad(u)^2) AS 'energy'
    REPORT VAL(u, -1, 0) AS 'wide_side'
    REPORT VAL(u, 1.65, 0) AS 'narrow_side'
    REPORT VAL(u, 0.8, 1.1) AS 'above'
END
