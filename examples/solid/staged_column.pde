! A round column heated evenly inside, its wall held at zero and its ends insulated, solved for
! three heights in turn: each stage meshes the column again. It is read on a horizontal cut, a
! vertical cut, a cut slanted through the axis and on the top surface.
! Exact: u = 1 - x^2 - y^2 at every height; its volume integral is pi H/2 and the flux through
! the wall -4 pi H. The vertical cut x = 0.2 is exported on a grid of 3 by 3 points over the
! column's box, one file for each stage: its middle column is 0.96 at every height; its side
! columns, at y = -1 and 1, lie just outside the wall, where the nearest cells' values are carried
! on (1 - 0.04 - 1 = -0.04; DROPOUT would mark them). The cells' flat faces on the curved wall
! cost some parts in 1e4.
! expect axis[1] = 1 +- 5e-5
! expect top_off_axis[3] = 0.64 +- 5e-5
! expect heat[1] = 1.570796 +- 1e-4
! expect heat[2] = 2.356194 +- 1e-4
! expect heat[3] = 3.141593 +- 1e-4
! expect wall_flux[3] = -25.132741 +- 1e-3
! expect stage_height[3] = 2 +- 0
! expect cut[2] = 0.96 +- 2e-4
! expect cut[5] = 0.96 +- 2e-4
! expect cut[14] = 0.96 +- 2e-4
! expect cut[26] = 0.96 +- 2e-4
! expect cut[1] = -0.04 +- 2e-3
! expect cut[27] = -0.04 +- 2e-3

TITLE 'Heated column of three heights'
COORDINATES cartesian3
SELECT stages = 3
VARIABLES u
DEFINITIONS
  height = STAGED(1, 1.5, 2)
EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'top' z = height
EQUATIONS
  u: div(grad(u)) + 4 = 0
BOUNDARIES
  REGION 1
    START 'wall' (1, 0) VALUE(u) = 0 ARC (CENTER = 0, 0) ANGLE = 360
PLOTS
  CONTOUR(u) ON z = 0.5
  CONTOUR(u) ON x = 0.2 EXPORT(3) FILE 'result_cut.txt' FORMAT 'cut= #1'
  CONTOUR(u) ON x + z = 0.8
  CONTOUR(u) ON SURFACE 'top'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0, 0, 0.5) AS 'axis'
    REPORT VAL(u, 0.6, 0, height) AS 'top_off_axis'
    REPORT INTEGRAL(u) AS 'heat'
    REPORT SURF_INTEGRAL(NORMAL(grad(u)), 'wall') AS 'wall_flux'
    REPORT height AS 'stage_height'
END
