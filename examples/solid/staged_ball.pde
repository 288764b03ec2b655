! A ball heated evenly inside and held at zero on its surface, solved for the radii R = 1 and then
! 2: the second stage meshes the larger ball again. Each stage is cut on the level z = R/2 and on
! the upright plane x = y through the axis, both tabled 3 by 3 over the ball's box.
! Exact: u = R^2 - x^2 - y^2 - z^2. The volume is 4 pi R^3/3, the integral of u 8 pi R^5/15 and
! the flux out through the surface -8 pi R^3. The middle of each table is its 5th point (14th in
! stage 2): (0, 0, R/2) on the level, where u = 3 R^2/4, and the centre on the upright cut; the
! upright table's 2nd point (11th) is the ball's lowest point, where u = 0. The tables' corners lie
! outside the ball, where the nearest cells' values are carried on. Cells with curved faces follow
! the sphere to some parts in 1e5.
! expect centre[1] = 1 +- 5e-5
! expect centre[2] = 4 +- 2e-4
! expect inside[1] = 0.62 +- 5e-5
! expect inside[2] = 2.48 +- 2e-4
! expect volume[1] = 4.1887902 +- 2e-4
! expect volume[2] = 33.510322 +- 2e-3
! expect heat[1] = 1.6755161 +- 1e-4
! expect heat[2] = 53.616515 +- 5e-3
! expect outflux[1] = -25.132741 +- 1e-3
! expect outflux[2] = -201.06193 +- 5e-3
! expect worst[1] = 0 +- 1e-4
! expect worst[2] = 0 +- 5e-4
! expect level[5] = 0.75 +- 2e-4
! expect level[14] = 3 +- 1e-3
! expect slant[5] = 1 +- 2e-4
! expect slant[14] = 4 +- 1e-3
! expect slant[2] = 0 +- 2e-3
! expect slant[11] = 0 +- 6e-3

TITLE 'Heated ball of two sizes'
COORDINATES cartesian3
SELECT stages = 2
VARIABLES u
DEFINITIONS
  R = STAGED(1, 2)
  dome = SPHERE((0, 0, 0), R)
  exact = R^2 - x^2 - y^2 - z^2
EQUATIONS
  u: div(grad(u)) + 6 = 0
EXTRUSION
  SURFACE 'lower' z = -dome
  SURFACE 'upper' z = dome
BOUNDARIES
  SURFACE 'lower' VALUE(u) = 0
  SURFACE 'upper' VALUE(u) = 0
  REGION 1
    START (R, 0) ARC (CENTER = 0, 0) ANGLE = 360
PLOTS
  CONTOUR(u) ON z = R/2 EXPORT(3) FILE 'result_level.txt' FORMAT 'level= #1'
  CONTOUR(u) ON x = y EXPORT(3) FILE 'result_slant.txt' FORMAT 'slant= #1'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0, 0, 0) AS 'centre'
    REPORT VAL(u, 0.3*R, 0.2*R, -0.5*R) AS 'inside'
    REPORT VOL_INTEGRAL(1) AS 'volume'
    REPORT VOL_INTEGRAL(u) AS 'heat'
    REPORT SURF_INTEGRAL(NORMAL(grad(u))) AS 'outflux'
    REPORT GLOBALMAX(abs(u - exact)) AS 'worst'
END
