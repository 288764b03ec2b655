! Slow viscous flow along a channel that repeats every 2 in x, driven by an even push G along it
! (the mean fall of pressure, which a periodic pressure cannot carry), and the heat that the
! viscosity makes, carried off through the two walls held at T = 0. The pressure is found by the
! penalty method and held at zero at one point.
! Exact: u = G y (1 - y)/2, v = 0, p = 0, and k T'' = -mu u'^2, so
! T = (G^2/(4 k)) (y/6 - y^2/2 + 2 y^3/3 - y^4/3): the centre flows at G/8 = 1 and is at
! T = G^2/192 = 1/3, T = 0.3125 a quarter of the way across; the mean flow is G/12, and the heat
! made in one period, 2 G^2/12, leaves through the walls, half through each (what crosses one
! periodic side comes in again through the other).
! expect centre_speed = 1 +- 1e-4
! expect centre_T = 0.3333333 +- 1e-4
! expect T_quarter = 0.3125 +- 1e-4
! expect mean_flow = 0.6666667 +- 1e-4
! expect heat_made = 10.666667 +- 2e-3
! expect heat_out = 10.666667 +- 5e-3
! expect heat_top = 5.333333 +- 3e-3
! expect pressure = 0 +- 1e-4

TITLE 'Periodic channel with viscous heating'
VARIABLES u(threshold = 0.1), v(threshold = 0.1), p(threshold = 0.1), T(threshold = 0.1)
DEFINITIONS
  mu = 1
  k = 1
  G = 8
  penalty = 1e4*mu
  heating = mu*(2*dx(u)^2 + 2*dy(v)^2 + (dy(u) + dx(v))^2)
EQUATIONS
  u: mu*div(grad(u)) - dx(p) + G = 0
  v: mu*div(grad(v)) - dy(p) = 0
  p: div(grad(p)) = penalty*(dx(u) + dy(v))
  T: div(k*grad(T)) + heating = 0
BOUNDARIES
  REGION 1
    START 'rim' (0, 0) VALUE(u) = 0 VALUE(v) = 0 VALUE(T) = 0 POINT VALUE(p) = 0 LINE TO (2, 0)
    PERIODIC (x - 2, y) LINE TO (2, 1)
    VALUE(u) = 0 VALUE(v) = 0 VALUE(T) = 0 LABEL 'top' LINE TO (0, 1) ENDLABEL 'top' LINE TO CLOSE
PLOTS
  CONTOUR(T)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.7, 0.5) AS 'centre_speed'
    REPORT VAL(T, 1.3, 0.5) AS 'centre_T'
    REPORT VAL(T, 0, 0.25) AS 'T_quarter'
    REPORT INTEGRAL(u)/2 AS 'mean_flow'
    REPORT INTEGRAL(heating) AS 'heat_made'
    REPORT -BINTEGRAL(normal(k*grad(T)), 'rim') AS 'heat_out'
    REPORT -BINTEGRAL(normal(k*grad(T)), 'top') AS 'heat_top'
    REPORT VAL(p, 1.5, 0.8) AS 'pressure'
END
