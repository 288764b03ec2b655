! Heat made evenly in two layers of conductivity 1 and 4, cold at both ends; the field and its
! mesh go to a transfer file that layers_reuse.pde reads.
! Exact: u = 1.4 x - x^2 in the first layer and (1.4 x - x^2)/4 + 0.3 in the second, which the
! elements reproduce: 0.4 at the joint, 0.6083333 in total.
! expect joint = 0.4 +- 1e-6
! expect total = 0.6083333 +- 1e-6

TITLE 'Layers'
VARIABLES u
DEFINITIONS
  k = 1
EQUATIONS
  u: div(k*grad(u)) + 2 = 0
BOUNDARIES
  REGION 1
    START (0, 0) NATURAL(u) = 0 LINE TO (2, 0)
    VALUE(u) = 0 LINE TO (2, 1)
    NATURAL(u) = 0 LINE TO (0, 1)
    VALUE(u) = 0 LINE TO CLOSE
  REGION 2
    k = 4
    START (1, 0) LINE TO (2, 0) TO (2, 1) TO (1, 1) TO CLOSE
PLOTS
  TRANSFER(u) FILE 'layers.xfr'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 1, 0.5) AS 'joint'
    REPORT INTEGRAL(u) AS 'total'
END
