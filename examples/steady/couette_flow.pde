! Viscous flow between two cylinders: the inner one, of radius 1, turns at speed 1 and the outer one,
! of radius 2, stands still. Navier-Stokes in the plane, with the pressure found by the penalty
! method and held at zero at one point; the centrifugal push is carried by the pressure.
! Exact (circular Couette flow): the speed round the axis is A r + B/r with A = -1/3, B = 4/3, and
! the pressure rises outward by dens times the integral of speed^2/r, 0.0825221 from r = 1.2 to
! r = 1.8. The walls give p its natural condition, no normal slope, which the exact pressure does
! not have; so p is off in a thin layer along the walls, and the rise is read away from them.
! expect speed = 0.3888889 +- 2e-3
! expect u_at = -0.1944444 +- 2e-3
! expect v_at = 0.3367877 +- 2e-3
! expect rise = 0.0825221 +- 5e-4

TITLE 'Couette flow'
VARIABLES u(threshold = 0.01), v(threshold = 0.01), p(threshold = 0.01)
DEFINITIONS
  mu = 1
  dens = 1
  penalty = 1e4*mu
  r = sqrt(x^2 + y^2)
EQUATIONS
  u: mu*div(grad(u)) - dx(p) = dens*(u*dx(u) + v*dy(u))
  v: mu*div(grad(v)) - dy(p) = dens*(u*dx(v) + v*dy(v))
  p: div(grad(p)) = penalty*(dx(u) + dy(v))
BOUNDARIES
  REGION 1
    START (2, 0) VALUE(u) = 0 VALUE(v) = 0 POINT VALUE(p) = 0
    ARC (CENTER = 0, 0) ANGLE = 360
  EXCLUDE
    START (1, 0) VALUE(u) = -y VALUE(v) = x
    ARC (CENTER = 0, 0) ANGLE = 360
PLOTS
  VECTOR(u, v)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(sqrt(u^2 + v^2), 0, 1.5) AS 'speed'
    REPORT VAL(u, 1.5*cos(pi/6), 1.5*sin(pi/6)) AS 'u_at'
    REPORT VAL(v, 1.5*cos(pi/6), 1.5*sin(pi/6)) AS 'v_at'
    REPORT VAL(p, 0, -1.8) - VAL(p, 0, 1.2) AS 'rise'
END
