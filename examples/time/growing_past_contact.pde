! A slab in two parts joined through a contact resistance 0.5 at x = 1: the left part stays put,
! the right one grows to the right at speed 1/2 from x = 2. The left face is held at 0 and the
! moving right face at the exact value; the mesh of the right part stretches with it, while the
! contact holds still (its nodes have VELOCITY(xm) = 0).
! Exact: u = exp(-t) sin(x) on the left, u = exp(-t) (c sin(x) + d cos(x)) on the right, with
! c = 1 + R sin(1) cos(1) and d = R cos(1)^2 so that the flux is continuous and the jump is R times
! it. At t = 1: 0.1763708 at x = 0.5; 0.3093610 and 0.4091415 either side of the contact; 0.3334414
! at x = 2.2, a point outside the slab when the run starts; the area is 2.5 x 0.5. The time steps
! at the default error limit leave it about 0.3% low at t = 1, on a fixed mesh as on this one.
! expect fixed_middle[1] = 0.2907863 +- 5e-4
! expect before[1] = 0.5100500 +- 1e-3
! expect after[1] = 0.6745603 +- 1e-3
! expect new_part[1] = 0.5497520 +- 1e-3
! expect area[1] = 1.125 +- 1e-9
! expect fixed_middle[2] = 0.1763708 +- 1e-3
! expect before[2] = 0.3093610 +- 2e-3
! expect after[2] = 0.4091415 +- 2e-3
! expect new_part[2] = 0.3334414 +- 2e-3
! expect area[2] = 1.25 +- 1e-9

TITLE 'Growing slab beyond a contact'
VARIABLES
  u
  xm = MOVE(x)
DEFINITIONS
  resistance = 0.5
  c = 1 + resistance*sin(1)*cos(1)
  d = resistance*cos(1)^2
  shape = sin(x)
  exact = exp(-t)*shape
INITIAL VALUES
  u = shape
EULERIAN EQUATIONS
  u: div(grad(u)) = dt(u)
  xm: div(grad(xm)) = 0
BOUNDARIES
  REGION 'fixed'
    START (0, 0) LINE TO (1, 0)
    CONTACT(u) = JUMP(u)/resistance VELOCITY(xm) = 0 LINE TO (1, 0.5)
    NOBC(u) NOBC(xm) LINE TO (0, 0.5)
    VALUE(u) = 0 VELOCITY(xm) = 0 LINE TO CLOSE
  REGION 'growing'
    shape = c*sin(x) + d*cos(x)
    START (1, 0) LINE TO (2, 0)
    VALUE(u) = exp(-t)*(c*sin(2 + t/2) + d*cos(2 + t/2)) VELOCITY(xm) = 0.5 LINE TO (2, 0.5)
    NOBC(u) NOBC(xm) LINE TO (1, 0.5)
    LINE TO CLOSE
TIME 0 TO 1
PLOTS
  FOR t = 0.5, 1
  GRID(x, y)
  ELEVATION(u, exact) FROM (0, 0.25) TO (2 + t/2, 0.25)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.25) AS 'fixed_middle'
    REPORT VAL(u, 0.999, 0.25) AS 'before'
    REPORT VAL(u, 1.001, 0.25) AS 'after'
    REPORT VAL(u, 2.2, 0.25) AS 'new_part'
    REPORT INTEGRAL(1) AS 'area'
END
