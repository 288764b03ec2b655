TITLE 'Two stacked blocks read from a surface mesh'
SELECT regrid = off
COORDINATES cartesian3
VARIABLES u
MATERIALS 'lower': k = 1  'upper': k = 3
BOUNDARY CONDITIONS 'floor': VALUE(u) = 0  'roof': VALUE(u) = 1  'wall': NATURAL(u) = 0
  'ia': NATURAL(u) = 0  'ib': NATURAL(u) = 0
EQUATIONS u: div(k*grad(u)) = 0
BOUNDARIES IMPORT OBJ 'stack.obj'
PLOTS
  SUMMARY
    REPORT VAL(u, 0.3, 0.4, 2) AS 'middle'
    REPORT VOL_INTEGRAL(1) AS 'volume'
END
