! A heated disc whose radius changes from stage to stage, so that every stage meshes anew.
! Exact: u = (R^2 - r^2)/4, the centre value R^2/4 and the heat R^2 pi leaving the rim.
! expect centre[1] = 0.25 +- 1e-3
! expect centre[2] = 1 +- 4e-3
! expect centre[3] = 2.25 +- 9e-3
! expect area[3] = 28.27433 +- 0.01
! expect heat_out[2] = 12.56637 +- 0.02
! expect radius[3] = 3 +- 0

TITLE 'Staged disc'
VARIABLES u
DEFINITIONS
  R = STAGED(1, 2, 3)
EQUATIONS
  u: div(grad(u)) + 1 = 0
BOUNDARIES
  REGION 1
    START 'rim' (R, 0) VALUE(u) = 0
    ARC (CENTER = 0, 0) ANGLE = 360
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0, 0) AS 'centre'
    REPORT INTEGRAL(1) AS 'area'
    REPORT LINE_INTEGRAL(-NORMAL(grad(u)), 'rim') AS 'heat_out'
    REPORT R AS 'radius'
END
