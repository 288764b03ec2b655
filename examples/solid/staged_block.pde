! A block heated evenly inside, its top and bottom held at zero and its sides insulated, solved for
! three conductivities in turn; its values are read on a slanted cut through two vertical edges.
! Exact: u = z (1 - z)/(2 k), the same on every vertical line. The cuts are exported on grids
! of 3 by 3 points, one file for each stage; their values are interpolated linearly between points
! about a hundredth of the block apart, which costs a few parts in 1e5.
! expect centre[1] = 0.125 +- 5e-4
! expect centre[2] = 0.0625 +- 3e-4
! expect centre[3] = 0.03125 +- 2e-4
! expect heat_out[3] = 1 +- 5e-3
! expect conductivity[3] = 4 +- 0
! expect cut[1] = 0 +- 1e-4
! expect cut[5] = 0.125 +- 1e-4
! expect at[5] = 0.5 +- 1e-9
! expect cut[14] = 0.0625 +- 1e-4
! expect cut[23] = 0.03125 +- 1e-4
! expect cut[27] = 0 +- 1e-4
! expect level[5] = 0.09375 +- 1e-4
! expect level[18] = 0.046875 +- 1e-4
! expect level[19] = 0.0234375 +- 1e-4

TITLE 'Staged block'
COORDINATES cartesian3
SELECT stages = 3
VARIABLES u
DEFINITIONS
  k = STAGED(1, 2, 4)
EQUATIONS
  u: div(k*grad(u)) + 1 = 0
EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'top' z = 1
BOUNDARIES
  SURFACE 'bottom' VALUE(u) = 0
  SURFACE 'top' VALUE(u) = 0
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u) ON x + y = 1 EXPORT(3) FILE 'result_cut.txt' FORMAT 'cut= #1 at= #z'
  CONTOUR(u) ON z = 0.25 EXPORT(3) FILE 'result_level.txt' FORMAT 'level= #1'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.3, 0.6, 0.5) AS 'centre'
    REPORT SURF_INTEGRAL(-k*dz(u), 'top') - SURF_INTEGRAL(-k*dz(u), 'bottom') AS 'heat_out'
    REPORT k AS 'conductivity'
END
