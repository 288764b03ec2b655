! A spherical capacitor filled with two dielectrics in shells: the core of radius a = 1/2 at
! potential 1, permittivity 1 out to r = 1, then 4 out to the grounded shell at b = 2. The ball
! is drawn as a half disc in the (r, z) plane with the axis of revolution along z, its two
! dielectrics as two regions; each half circle about the origin that starts on the axis above it
! turns clockwise (ANGLE = -180) to stay on the side r >= 0 (examples/errors/arc_across_axis.pde).
! Exact: with S = (1/a - 1)/1 + (1 - 1/b)/4 = 1.125 the potential is 1 - (1/a - 1/rho)/S inside
! r = 1 and (1/rho - 1/b)/(4 S) outside, rho being the distance from the centre: 0.4074074 at
! rho = 0.75, 0.1111111 at rho = 1 and 0.0370370 at rho = 1.5. The capacitance is
! C = 4 pi/S = 11.170107: the charge on either electrode, and the energy INTEGRAL(eps grad(u)^2)
! at unit voltage. SURF_INTEGRAL over a path is over the surface it sweeps about the axis, with
! the weight 2 pi r; LINE_INTEGRAL takes none, and gives eps du/dn = -1/(4 S) times the half
! circle's length 2 pi: -1.3962634.
! expect inner_dielectric = 0.4074074 +- 2e-4
! expect between_dielectrics = 0.1111111 +- 2e-5
! expect outer_dielectric = 0.0370370 +- 1e-5
! expect by_energy = 11.170107 +- 2e-3
! expect shell_charge = 11.170107 +- 2e-3
! expect core_charge = 11.170107 +- 0.06
! expect unweighted = -1.3962634 +- 1e-3

TITLE 'Spherical capacitor with two dielectrics'
COORDINATES ycylinder('r', 'z')
VARIABLES u
DEFINITIONS
  eps = 4
EQUATIONS
  u: div(eps*grad(u)) = 0
BOUNDARIES
  REGION 'outer'
    START 'shell' (0, -2) VALUE(u) = 0 ARC (CENTER = 0, 0) ANGLE = 180
    NATURAL(u) = 0 LINE TO (0, 0.5)
    START 'core' (0, 0.5) VALUE(u) = 1 ARC (CENTER = 0, 0) ANGLE = -180
    NATURAL(u) = 0 LINE TO (0, -2)
  REGION 'inner' eps = 1
    START (0, -1) ARC (CENTER = 0, 0) ANGLE = 180 LINE TO (0, 0.5)
    ARC (CENTER = 0, 0) ANGLE = -180 LINE TO CLOSE
PLOTS
  CONTOUR(u)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.75, 0) AS 'inner_dielectric'
    REPORT VAL(u, 0.6, 0.8) AS 'between_dielectrics'
    REPORT VAL(u, 0, 1.5) AS 'outer_dielectric'
    REPORT INTEGRAL(eps*grad(u)^2) AS 'by_energy'
    REPORT -SURF_INTEGRAL(eps*NORMAL(grad(u)), 'shell') AS 'shell_charge'
    REPORT SURF_INTEGRAL(eps*NORMAL(grad(u)), 'core') AS 'core_charge'
    REPORT LINE_INTEGRAL(eps*NORMAL(grad(u)), 'shell') AS 'unweighted'
END
