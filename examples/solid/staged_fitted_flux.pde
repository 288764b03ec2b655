! A block whose top and bottom are held at zero and whose sides are insulated is heated inside by
! q = 1 + cos(pi x), for three conductivities in turn. The heat flux along x is fitted onto the
! mesh with a smoothing weight of 0.1 (FIT) and read on a cut plane across the block.
! Exact: u = z (1 - z)/(2 k) + cos(pi x) g(z), g = (1 - cosh(pi (z - 1/2))/cosh(pi/2))/(k pi^2),
! so the centre holds 1/(8k) and the side x = 0 at half height 1/(8k) + (1 - sech(pi/2))/(k pi^2):
! 0.185941, 0.092970 and 0.046485. The flux along x, f = -k dx(u) = sin(pi x) k pi g(z), is the
! same for every k: 0.191452 at the centre and 0.150272 at a quarter of the height.
! The weight w makes the fit F the solution of F - (2w)^2 div(grad(F)) = f with no flux through
! the block's sides. Expanded in the sides' cosines, each term of f is divided by
! 1 + (2w pi)^2 (m^2 + n^2): F is 0.127832 at the centre, 0.075578 in the middle of the top and
! bottom and 0.063679 at (0.1, y, 0.2), and its integral is that of f, 4 (1 - 2 tanh(pi/2)/pi)/pi^2
! = 0.084324. On the cut x = 0.5 (3 by 3 points, one file for each stage) it is 0.075578 on the
! top and bottom and 0.127832 at half height.
! expect centre[1] = 0.125 +- 5e-4
! expect centre[3] = 0.03125 +- 2e-4
! expect side[1] = 0.185941 +- 5e-4
! expect side[2] = 0.092970 +- 3e-4
! expect side[3] = 0.046485 +- 2e-4
! expect flux[1] = 0.191452 +- 5e-4
! expect flux[3] = 0.191452 +- 5e-4
! expect low_flux[3] = 0.150272 +- 5e-4
! expect fitted[1] = 0.127832 +- 1e-4
! expect fitted[2] = 0.127832 +- 1e-4
! expect fitted[3] = 0.127832 +- 1e-4
! expect fitted_low[3] = 0.063679 +- 1e-4
! expect fitted_total[3] = 0.084324 +- 1e-5
! expect cut[1] = 0.075578 +- 1e-4
! expect cut[5] = 0.127832 +- 1e-4
! expect cut[14] = 0.127832 +- 1e-4
! expect cut[23] = 0.127832 +- 1e-4
! expect cut[27] = 0.075578 +- 1e-4

TITLE 'Staged block with a fitted flux'
COORDINATES cartesian3
VARIABLES u
DEFINITIONS
  k = STAGED(1, 2, 4)
  q = 1 + cos(pi*x)
  flux = -k*dx(u)
  flux_x = FIT(flux, 0.1)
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
    REPORT VAL(flux, 0.5, 0.3, 0.5) AS 'flux'
    REPORT VAL(flux, 0.5, 0.7, 0.25) AS 'low_flux'
    REPORT VAL(flux_x, 0.5, 0.3, 0.5) AS 'fitted'
    REPORT VAL(flux_x, 0.1, 0.3, 0.2) AS 'fitted_low'
    REPORT INTEGRAL(flux_x) AS 'fitted_total'
END
