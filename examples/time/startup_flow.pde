! Slow viscous flow starting from rest between two plates, driven by an inlet pressure that rises
! steadily, p = 240 t, against an outlet held at zero: the pressure gradient is G = 60 t. The
! pressure is found by the penalty method, and the flow, fully developed at every instant, keeps
! the inertia terms of the Navier-Stokes equations at zero. u, v and p start at zero, so each
! has a THRESHOLD.
! Exact: u_t = u_yy + G(t) with u = 0 on the plates, so u = sum over odd n of
! b_n(t) sin(n pi y), b_n = (4/(n pi)) 60 (t/l_n - (1 - exp(-l_n t))/l_n^2), l_n = (n pi)^2.
! At t = 0.05, 0.1 and 0.2 the centre speed is 0.072503, 0.261051 and 0.827693, the speed at
! y = 1/4 0.063193, 0.212548 and 0.645394, and the flow rate 0.054816, 0.186085 and 0.569355;
! the pressure midway is 120 t.
! expect centre[1] = 0.072503 +- 3e-4
! expect centre[2] = 0.261051 +- 1e-3
! expect centre[3] = 0.827693 +- 3e-3
! expect quarter[2] = 0.212548 +- 1e-3
! expect quarter[3] = 0.645394 +- 3e-3
! expect rate[1] = 0.054816 +- 3e-4
! expect rate[3] = 0.569355 +- 3e-3
! expect cross[3] = 0 +- 1e-5
! expect mid_pressure[1] = 6 +- 1e-3
! expect mid_pressure[3] = 24 +- 1e-3

TITLE 'Flow starting in a channel'
VARIABLES u(threshold = 0.01), v(threshold = 0.01), p(threshold = 1)
DEFINITIONS
  mu = 1
  dens = 1
  penalty = 1e4*mu
  grad_rate = 60
  inlet = 4*grad_rate*t
INITIAL VALUES u = 0 v = 0 p = 0
EQUATIONS
  u: mu*div(grad(u)) - dx(p) = dens*(dt(u) + u*dx(u) + v*dy(u))
  v: mu*div(grad(v)) - dy(p) = dens*(dt(v) + u*dx(v) + v*dy(v))
  p: div(grad(p)) = penalty*(dx(u) + dy(v))
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0 VALUE(v) = 0
    LINE TO (4, 0)
    NATURAL(u) = 0 VALUE(v) = 0 VALUE(p) = 0
    LINE TO (4, 1)
    NATURAL(p) = 0 VALUE(u) = 0 VALUE(v) = 0
    LINE TO (0, 1)
    NATURAL(u) = 0 VALUE(v) = 0 VALUE(p) = inlet
    LINE TO CLOSE
TIME 0 TO 0.2
PLOTS
  FOR t = 0.05, 0.1, 0.2
  CONTOUR(u)
  VECTOR(u, v)
  ELEVATION(u) FROM (2, 0) TO (2, 1)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 2, 0.5) AS 'centre'
    REPORT VAL(u, 1, 0.25) AS 'quarter'
    REPORT INTEGRAL(u)/4 AS 'rate'
    REPORT VAL(v, 1, 0.3) AS 'cross'
    REPORT VAL(p, 2, 0.5) AS 'mid_pressure'
HISTORIES
  HISTORY(u) AT (2, 0.5)
END
