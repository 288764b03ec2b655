! A block whose top and bottom are held at zero and whose sides are insulated is heated inside by
! q = 1 + cos(pi x), for three conductivities in turn. The heat flux along x is fitted onto the
! mesh (FIT) and read on a cut plane across the block.
! Exact: u = z (1 - z)/(2 k) + cos(pi x) g(z), g = (1 - cosh(pi (z - 1/2))/cosh(pi/2))/(k pi^2),
! so the centre holds 1/(8k) and the side x = 0 at half height 1/(8k) + (1 - sech(pi/2))/(k pi^2):
! 0.185941, 0.092970 and 0.046485. The flux along x, -k dx(u) = sin(pi x) k pi g(z), is the same
! for every k: 0.191452 at the centre and 0.150272 at a quarter of the height. On the cut
! x = 0.5 (3 by 3 points, one file for each stage) it is 0 on the top and bottom and 0.191452 at
! half height.
! expect centre[1] = 0.125 +- 5e-4
! expect centre[3] = 0.03125 +- 2e-4
! expect side[1] = 0.185941 +- 5e-4
! expect side[2] = 0.092970 +- 3e-4
! expect side[3] = 0.046485 +- 2e-4
! expect flux[1] = 0.191452 +- 5e-4
! expect flux[2] = 0.191452 +- 5e-4
! expect flux[3] = 0.191452 +- 5e-4
! expect low_flux[3] = 0.150272 +- 5e-4
! expect cut[1] = 0 +- 2e-4
! expect cut[5] = 0.191452 +- 5e-4
! expect cut[14] = 0.191452 +- 5e-4
! expect cut[23] = 0.191452 +- 5e-4
! expect cut[27] = 0 +- 2e-4

TITLE 'Staged block with a fitted flux'
COORDINATES cartesian3
VARIABLES u
DEFINITIONS
  k = STAGED(1, 2, 4)
  q = 1 + cos(pi*x)
  flux_x = FIT(-k*dx(u))
EQUATIONS
  u: div(k*grad(u)) + q = 0
EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'top' z = 1
BOUNDARIES
  SURFACE 'bottom' VALUE(u) = 0
  SURFACE 'top' VALUE(u) = 0
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u) ON y = 0.5
  CONTOUR(flux_x) ON x = 0.5 EXPORT(3) FILE 'result_cut.txt' FORMAT 'cut= #1'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.5, 0.5) AS 'centre'
    REPORT VAL(u, 0, 0.3, 0.5) AS 'side'
    REPORT VAL(flux_x, 0.5, 0.3, 0.5) AS 'flux'
    REPORT VAL(flux_x, 0.5, 0.7, 0.25) AS 'low_flux'
END
