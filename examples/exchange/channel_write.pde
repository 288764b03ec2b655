! Slow flow between two plates, driven by a pressure drop, written to a transfer file for
! channel_heat.pde, which carries heat in it. The pressure is found by the penalty method.
! Exact (plane Poiseuille flow): u = 6 y (1 - y), v = 0; the flow rate is 1.
! expect centre_speed = 1.5 +- 5e-3
! expect flow_rate = 1 +- 5e-3

TITLE 'Channel flow written'
VARIABLES u, v, p
DEFINITIONS
  mu = 1
  penalty = 1e4*mu
EQUATIONS
  u: mu*div(grad(u)) - dx(p) = u*dx(u) + v*dy(u)
  v: mu*div(grad(v)) - dy(p) = u*dx(v) + v*dy(v)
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
  TRANSFER(u, v) FILE 'flow.xfr'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 2, 0.5) AS 'centre_speed'
    REPORT INTEGRAL(u)/4 AS 'flow_rate'
END
