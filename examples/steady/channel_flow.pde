! Slow viscous flow between two plates, driven by a pressure drop from the inlet to the outlet.
! The pressure is found by the penalty method: a large multiple of div(U) drives it.
! The cross flow v is zero throughout: the Newton iteration takes it to zero to rounding, and its
! errors are measured by the size it had on the way, so it needs no THRESHOLD.
! Exact (plane Poiseuille flow): u = G y (h - y)/(2 mu), with G the pressure gradient 48/4 = 12,
! so the greatest speed is 1.5 and the flow rate G h^3/(12 mu) = 1.
! expect centre_speed = 1.5 +- 5e-3
! expect flow_rate = 1 +- 5e-3
! expect cross_flow = 0 +- 1e-3
! expect mid_pressure = 24 +- 0.05
! expect divergence = 0 +- 1e-3

TITLE 'Channel flow'
VARIABLES u, v, p
DEFINITIONS
  mu = 1
  dens = 1
  penalty = 1e4*mu
  h = 1
EQUATIONS
  u: mu*div(grad(u)) - dx(p) = dens*(u*dx(u) + v*dy(u))
  v: mu*div(grad(v)) - dy(p) = dens*(u*dx(v) + v*dy(v))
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
  CONTOUR(p)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 2, 0.5) AS 'centre_speed'
    REPORT VAL(v, 1, 0.3) AS 'cross_flow'
    REPORT VAL(p, 2, 0.5) AS 'mid_pressure'
    REPORT INTEGRAL(u)/4 AS 'flow_rate'
    REPORT INTEGRAL(abs(dx(u) + dy(v)))/4 AS 'divergence'
END
