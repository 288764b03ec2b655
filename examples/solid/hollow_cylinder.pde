! A thick-walled tube of radii 1 and 2 and height 1: the plan is a disc with an EXCLUDE hole, and
! the hole stands through the extrusion. The walls hold the exact values, the bottom and the top
! let a flux of 1/2 through.
! Exact: u = ln(r)/ln(2) + z/2. The flux of grad(u) out through the outer wall is 2 pi/ln(2), the
! same flows in through the hole's wall, and pi (4 - 1)/2 out through the top.
! expect middle = 0.8349625 +- 1e-4
! expect near_hole = 0.7130344 +- 1e-4
! expect outer_flux = 9.064720 +- 5e-3
! expect hole_flux = -9.064720 +- 5e-3
! expect top_flux = 4.712389 +- 1e-3
! expect volume = 9.424778 +- 1e-3

TITLE 'Hollow cylinder'
COORDINATES cartesian3
VARIABLES u
DEFINITIONS
  r = sqrt(x^2 + y^2)
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'top' z = 1
BOUNDARIES
  SURFACE 'bottom' NATURAL(u) = -0.5
  SURFACE 'top' NATURAL(u) = 0.5
  REGION 1
    START 'outer' (2, 0) VALUE(u) = 1 + 0.5*z ARC (CENTER = 0, 0) ANGLE = 360
    EXCLUDE
    START 'hole' (1, 0) VALUE(u) = 0.5*z ARC (CENTER = 0, 0) ANGLE = 360
PLOTS
  CONTOUR(u) ON z = 0.5
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 1.5, 0, 0.5) AS 'middle'
    REPORT VAL(u, 0, -1.2, 0.9) AS 'near_hole'
    REPORT SURF_INTEGRAL(normal(grad(u)), 'outer') AS 'outer_flux'
    REPORT SURF_INTEGRAL(normal(grad(u)), 'hole') AS 'hole_flux'
    REPORT SURF_INTEGRAL(normal(grad(u)), 'top') AS 'top_flux'
    REPORT INTEGRAL(1) AS 'volume'
END
