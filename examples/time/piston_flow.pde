! A piston at the left end of a channel starts from rest and pushes the fluid ahead of it at the
! speed t/2, out through the open right end; the walls let the fluid slide. The mesh moves with
! the piston: its left side has the piston's VELOCITY, its right side stays, and the mesh in
! between stretches evenly. The equations are written in the fixed frame (EULERIAN); the pressure
! by the penalty method needs at the piston the gradient that the piston's acceleration takes.
! Exact: the fluid moves as one, u = t/2 and v = 0; p = (4 - x)/2 drives its acceleration 1/2,
! so p = 1 at x = 2. The piston stands at t^2/4, and the channel's area is 4 - t^2/4.
! expect speed[1] = 0.25 +- 1e-5
! expect speed[2] = 0.5 +- 1e-5
! expect pressure[1] = 1 +- 1e-3
! expect pressure[2] = 1 +- 1e-3
! expect cross[2] = 0 +- 1e-5
! expect piston[2] = 0.25 +- 1e-6
! expect area[2] = 3.75 +- 1e-6

TITLE 'Piston pushing a channel flow'
VARIABLES
  u(threshold = 0.1), v(threshold = 0.1), p(threshold = 0.1)
  xm = MOVE(x)
DEFINITIONS
  mu = 1
  dens = 1
  penalty = 1e4*mu
  speed = 0.5*t
  acceleration = 0.5
INITIAL VALUES u = 0 v = 0 p = 0
EULERIAN EQUATIONS
  u: mu*div(grad(u)) - dx(p) = dens*(dt(u) + u*dx(u) + v*dy(u))
  v: mu*div(grad(v)) - dy(p) = dens*(dt(v) + u*dx(v) + v*dy(v))
  p: div(grad(p)) = penalty*(dx(u) + dy(v))
  xm: div(grad(xm)) = 0    ! spreads the piston's velocity over the mesh
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(v) = 0 LINE TO (4, 0)
    VALUE(p) = 0 VELOCITY(xm) = 0 LINE TO (4, 1)
    NATURAL(p) = 0 NOBC(xm) LINE TO (0, 1)
    VALUE(u) = speed VELOCITY(xm) = speed NATURAL(p) = dens*acceleration LINE TO CLOSE
TIME 0 TO 1
PLOTS
  FOR t = 0.5, 1
  GRID(x, y)
  CONTOUR(p)
  VECTOR(u, v)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 3, 0.5) AS 'speed'
    REPORT VAL(p, 2, 0.5) AS 'pressure'
    REPORT VAL(v, 3, 0.3) AS 'cross'
    REPORT GLOBALMIN(x) AS 'piston'
    REPORT INTEGRAL(1) AS 'area'
END
