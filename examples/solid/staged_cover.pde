! A floor slab heated evenly inside, under a cover whose conductivity is raised stage by stage
! (1, 3, 9); the floor and the top of the cover are held at zero and the sides are insulated.
! Exact, with q = 2 and the cover's conductivity kc: u = z (a - z) in the slab and b (2 - z) in the
! cover, with b = 1/(1 + kc) and a = 2 - kc b; the slab sends a out through the floor and kc b
! through the cover, 2 in all. The joint between the layers is a surface of the extrusion, and an
! integral over it takes the side of the layer that it names. A vertical cut through the middle
! and a vertical line are exported; the cut's table, on a grid of 5 by 5 points
! interpolated between points about a hundredth apart, is off by up to 1e-4.
! expect joint[1] = 0.5 +- 1e-5
! expect joint[2] = 0.25 +- 1e-5
! expect joint[3] = 0.1 +- 1e-5
! expect mid[1] = 0.5 +- 1e-5
! expect mid[3] = 0.3 +- 1e-5
! expect out_floor[1] = 1.5 +- 1e-4
! expect out_floor[3] = 1.1 +- 1e-4
! expect out_top[2] = 0.75 +- 1e-4
! expect out_top[3] = 0.9 +- 1e-4
! expect through_joint[2] = 0.75 +- 1e-4
! expect through_joint[3] = 0.9 +- 1e-4
! expect k_above[3] = 9 +- 1e-9
! expect k_below[3] = 1 +- 1e-9
! expect cover_heat[1] = 0.25 +- 1e-5
! expect cover_heat[3] = 0.05 +- 1e-5
! expect line[2] = 0.5 +- 1e-5
! expect line[3] = 0.5 +- 1e-5
! expect line[7] = 0.375 +- 1e-5
! expect line[9] = 0.125 +- 1e-5
! expect line[12] = 0.3 +- 1e-5
! expect line[13] = 0.1 +- 1e-5
! expect line[14] = 0.05 +- 1e-5
! expect cut[8] = 0.5 +- 2e-4
! expect cut[38] = 0.25 +- 2e-4
! expect cut[58] = 0.3 +- 2e-4
! expect cut[63] = 0.1 +- 2e-4

TITLE 'Floor under a changing cover'
COORDINATES cartesian3
SELECT stages = 3
VARIABLES u
DEFINITIONS
  k = 1
  q = 2
  cover = STAGED(1, 3, 9)
EQUATIONS
  u: div(k*grad(u)) + q = 0
EXTRUSION
  SURFACE 'floor' z = 0
    LAYER 'slab'
  SURFACE 'joint' z = 1
    LAYER 'cover'
  SURFACE 'top' z = 2
BOUNDARIES
  SURFACE 'floor' VALUE(u) = 0
  SURFACE 'top' VALUE(u) = 0
  REGION 1
    LAYER 'cover' k = cover  q = 0
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u) ON x = 0.5 EXPORT(5) FILE 'result_cut.txt' FORMAT 'cut= #1'
  CONTOUR(u) ON SURFACE 'joint'
  ELEVATION(u) FROM (0.3, 0.4, 0) TO (0.3, 0.4, 2) EXPORT(5) FILE 'result_line.txt'
    FORMAT 'line= #1'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.3, 0.6, 1) AS 'joint'
    REPORT VAL(u, 0.3, 0.6, 0.5) AS 'mid'
    REPORT SURF_INTEGRAL(k*dz(u), 'floor') AS 'out_floor'
    REPORT SURF_INTEGRAL(-k*dz(u), 'top') AS 'out_top'
    REPORT SURF_INTEGRAL(-k*dz(u), 'joint', 'slab') AS 'through_joint'
    REPORT SURF_INTEGRAL(k, 'joint', 'cover') AS 'k_above'
    REPORT SURF_INTEGRAL(k, 'joint', 'slab') AS 'k_below'
    REPORT INTEGRAL(u, 'cover') AS 'cover_heat'
END
