! Takes the mesh and the field of layers_write.pde and solves another problem on them, with the
! layers' conductivities now 3 and 1 and no heat made.
! Exact: the field read back is the first run's, 0.4 at the joint and 0.6083333 in total; the new
! one is linear in each layer, w = x/4 and then 3 x/4 - 1/2, a quarter at the joint.
! after layers_write.pde
! expect read_joint = 0.4 +- 1e-6
! expect read_total = 0.6083333 +- 1e-6
! expect joint = 0.25 +- 1e-6
! expect sum = 0.575 +- 1e-6

TITLE 'Layers again'
VARIABLES w
DEFINITIONS
  k = 3
  TRANSFERMESH('layers_write_output/layers.xfr', u0)
EQUATIONS
  w: div(k*grad(w)) = 0
BOUNDARIES
  REGION 1
    START (0, 0) NATURAL(w) = 0 LINE TO (2, 0)
    VALUE(w) = 1 LINE TO (2, 1)
    NATURAL(w) = 0 LINE TO (0, 1)
    VALUE(w) = 0 LINE TO CLOSE
  REGION 2
    k = 1
    START (1, 0) LINE TO (2, 0) TO (2, 1) TO (1, 1) TO CLOSE
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u0, 1, 0.5) AS 'read_joint'
    REPORT INTEGRAL(u0) AS 'read_total'
    REPORT VAL(w, 1, 0.5) AS 'joint'
    REPORT VAL(w + u0, 0.5, 0.5) AS 'sum'
END
