! Two unit cubes, one on the other, read from a surface mesh (stack.obj) as the objects 'lower'
! (conductivity 1) and 'upper' (conductivity 3). Each object lists the face they share in a group
! 'joint', which a contact resistance R = 1/2 takes; the floor is held at 0, the roof at 1 and the
! sides are insulated.
! Exact: the heat flows straight up through three resistances in series, 1 + 1/2 + 1/3 = 11/6, so
! q = 6/11; u = q z below the joint and 1 - (q/3)(2 - z) above it, a jump of q R = 3/11 across it.
! Just below and above the middle of the joint: 0.5449091 and 0.8183636; halfway up each block
! 0.2727273 and 0.9090909; the integral of u over the upper block 1 - q/6 = 0.9090909 and over
! both 13/11 = 1.1818182. The field is linear in each block, which the cells hold exactly.
! expect below = 0.5449091 +- 1e-6
! expect above = 0.8183636 +- 1e-6
! expect lower_mid = 0.2727273 +- 1e-6
! expect upper_mid = 0.9090909 +- 1e-6
! expect upper_total = 0.9090909 +- 1e-6
! expect u_total = 1.1818182 +- 1e-6
! expect volume = 2 +- 1e-9
! expect k_total = 4 +- 1e-9
! needs stack.obj

TITLE 'Two blocks in contact, read from a surface mesh'
COORDINATES cartesian3
VARIABLES u
DEFINITIONS
  k = 1
  R = 0.5
MATERIALS
  'lower': k = 1
  'upper': k = 3
BOUNDARY CONDITIONS
  'floor': VALUE(u) = 0
  'roof': VALUE(u) = 1
  'sides': NATURAL(u) = 0
  'joint': CONTACT(u) = JUMP(u)/R
EQUATIONS
  u: div(k*grad(u)) = 0
BOUNDARIES IMPORT OBJ 'stack.obj'
PLOTS
  CONTOUR(u) ON x = 0.5
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.5, 0.999) AS 'below'
    REPORT VAL(u, 0.5, 0.5, 1.001) AS 'above'
    REPORT VAL(u, 0.3, 0.6, 0.5) AS 'lower_mid'
    REPORT VAL(u, 0.3, 0.6, 1.5) AS 'upper_mid'
    REPORT VOL_INTEGRAL(u, 'upper') AS 'upper_total'
    REPORT VOL_INTEGRAL(u) AS 'u_total'
    REPORT VOL_INTEGRAL(1) AS 'volume'
    REPORT VOL_INTEGRAL(k) AS 'k_total'
END
