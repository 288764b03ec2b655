! Slow viscous flow between two plates, driven by a pressure drop of 48 over a length of 4, in a
! fluid whose viscosity, given as a table against the height, grows from 1 at the bottom to 2 at
! the top. The pressure is found by the penalty method, and the shear stress is projected onto the
! mesh with FIT. The cross flow v is not quite zero, a millionth of the main flow: its THRESHOLD
! tells the error measure what size counts, else the mesh is refined again and again.
! Exact: (mu u')' = -G with G = 12 and mu = 1 + y gives u = G (ln(1 + y)/ln 2 - y), so u = 1.019550
! at mid-height, the flow rate is G ((2 ln 2 - 1)/ln 2 - 1/2) = 0.6876595, and the shear stress
! mu u' = G (1/ln 2 - 1 - y) is 5.312340 on the bottom and -0.6876595 at mid-height.
! expect middle = 1.019550 +- 1e-4
! expect flow_rate = 0.6876595 +- 5e-5
! expect wall_shear = 5.312340 +- 0.01
! expect mid_shear = -0.6876595 +- 1e-3
! expect mid_pressure = 24 +- 1e-3
! expect cross_flow = 0 +- 1e-4

TITLE 'Channel flow with a tabulated viscosity'
VARIABLES u, v(threshold = 0.1), p
DEFINITIONS
  mu = TABULATE VS y(0 BY 0.1 TO 1) : 1 + y
  dens = 1
  penalty = 1e4
  shear = FIT(mu*dy(u))
EQUATIONS
  u: div(mu*grad(u)) - dx(p) = dens*(u*dx(u) + v*dy(u))
  v: div(mu*grad(v)) - dy(p) = dens*(u*dx(v) + v*dy(v))
  p: div(grad(p)) = penalty*(dx(u) + dy(v))
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0 VALUE(v) = 0
    LINE TO (4, 0)
    NATURAL(u) = 0 VALUE(v) = 0 VALUE(p) = 0
    LINE TO (4, 1)
    NATURAL(p) = 0 VALUE(u) = 0 VALUE(v) = 0
    LINE TO (0, 1)
    NATURAL(u) = 0 VALUE(v) = 0 VALUE(p) = 48
    LINE TO CLOSE
PLOTS
  CONTOUR(u)
  VECTOR(u, v)
  ELEVATION(u, shear) FROM (2, 0) TO (2, 1)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 2, 0.5) AS 'middle'
    REPORT INTEGRAL(u)/4 AS 'flow_rate'
    REPORT VAL(shear, 2, 0) AS 'wall_shear'
    REPORT VAL(shear, 2, 0.5) AS 'mid_shear'
    REPORT VAL(p, 2, 0.5) AS 'mid_pressure'
    REPORT VAL(v, 1, 0.3) AS 'cross_flow'
END
