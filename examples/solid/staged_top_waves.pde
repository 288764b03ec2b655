! A unit cube held at zero on its floor and its four sides, with a wave of values on its top whose
! number of half-waves across x is raised from 1 to 3 in the second stage. A level cut, a
! slanted cut and a vertical line through the middle are exported in each stage.
! Exact: u = sin(m pi x) sin(pi y) sinh(c z)/sinh(c), with c = pi sqrt(m^2 + 1). The heat through
! the floor is (4/(m pi^2)) c/sinh(c) for odd m. The line's four points stand at z = 0, 1/3, 2/3
! and 1; the cut's 5 by 5 table has the middle of the cube at its 13th point (38th in stage 2).
! The slanted cut x + y = 1 is tabled 3 by 3 across the diagonal (x = 1 to 0) and up z: its middle
! point is the cube's centre, the one above it the middle of the top.
! expect centre[1] = 0.1071919 +- 2e-4
! expect centre[2] = -0.0069616 +- 1e-4
! expect floor_flux[1] = 0.0423639 +- 2e-4
! expect floor_flux[2] = 1.30101e-4 +- 2e-5
! expect line[2] = 0.0490513 +- 2e-4
! expect line[3] = 0.2268421 +- 2e-4
! expect line[4] = 1 +- 1e-4
! expect line[6] = -0.0013276 +- 1e-4
! expect line[7] = -0.0364603 +- 2e-4
! expect line[8] = -1 +- 2e-4
! expect cut[13] = 0.1071919 +- 2e-4
! expect cut[38] = -0.0069616 +- 1e-4
! expect slant[5] = 0.1071919 +- 2e-4
! expect slant[8] = 1 +- 2e-4
! expect slant[9] = 0 +- 1e-6
! expect slant[14] = -0.0069616 +- 1e-4
! expect slant[17] = -1 +- 5e-4
! expect worst[1] = 0 +- 2e-4
! expect worst[2] = 0 +- 2e-3

TITLE 'Staged waves on a cube'
COORDINATES cartesian3
SELECT stages = 2
VARIABLES u
DEFINITIONS
  m = STAGED(1, 3)
  c = pi*sqrt(m^2 + 1)
  exact = sin(m*pi*x)*sin(pi*y)*sinh(c*z)/sinh(c)
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION
  SURFACE 'floor' z = 0
  SURFACE 'top' z = 1
BOUNDARIES
  SURFACE 'floor' VALUE(u) = 0
  SURFACE 'top' VALUE(u) = exact
  REGION 1
    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u) ON z = 0.5 EXPORT(5) FILE 'result_cut.txt' FORMAT 'cut= #1'
  CONTOUR(u) ON x + y = 1 EXPORT(3) FILE 'result_slant.txt' FORMAT 'slant= #1'
  ELEVATION(u) FROM (0.5, 0.5, 0) TO (0.5, 0.5, 1) EXPORT(4) FILE 'result_line.txt'
    FORMAT 'line= #1'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.5, 0.5) AS 'centre'
    REPORT SURF_INTEGRAL(dz(u), 'floor') AS 'floor_flux'
    REPORT GLOBALMAX(abs(u - exact)) AS 'worst'
END
