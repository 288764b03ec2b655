! A quarter of a long thick-walled tube under internal pressure, in plane strain; the cut faces
! are planes of symmetry. The pressure is a traction p along the outward radius on the bore.
! Exact (the classical solution): u_r = (1 + nu)/E ((1 - 2 nu) A r + B/r), with
! A = p a^2/(b^2 - a^2), B = p a^2 b^2/(b^2 - a^2); hoop stress A + B/r^2.
! expect bore = 0.009533333 +- 2e-5
! expect middle = 0.007077778 +- 2e-5
! expect rim = 0.006066667 +- 2e-5
! expect hoop_at_bore = 1.666667 +- 0.01
! expect radial_middle = -0.2592593 +- 3e-3

TITLE 'Thick tube under pressure'
VARIABLES u, v
DEFINITIONS
  young = 200
  nu = 0.3
  p = 1
  c11 = young*(1 - nu)/((1 + nu)*(1 - 2*nu))
  c12 = young*nu/((1 + nu)*(1 - 2*nu))
  g = young/(2*(1 + nu))
  sxx = c11*dx(u) + c12*dy(v)
  syy = c12*dx(u) + c11*dy(v)
  sxy = g*(dy(u) + dx(v))
  r = sqrt(x^2 + y^2)
  ur = (x*u + y*v)/r
  srr = (x^2*sxx + 2*x*y*sxy + y^2*syy)/r^2
  shoop = (y^2*sxx - 2*x*y*sxy + x^2*syy)/r^2
EQUATIONS
  u: dx(sxx) + dy(sxy) = 0
  v: dx(sxy) + dy(syy) = 0
BOUNDARIES
  REGION 1
    START (1, 0) VALUE(v) = 0 LOAD(u) = 0
    LINE TO (2, 0)
    LOAD(u) = 0 LOAD(v) = 0
    ARC (CENTER = 0, 0) ANGLE = 90
    VALUE(u) = 0 LOAD(v) = 0
    LINE TO (0, 1)
    LOAD(u) = p*x/r LOAD(v) = p*y/r
    ARC (CENTER = 0, 0) ANGLE = -90
PLOTS
  GRID(x + 20*u, y + 20*v)
  CONTOUR(shoop)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 1, 0) AS 'bore'
    REPORT VAL(ur, 1.5*cos(pi/6), 1.5*sin(pi/6)) AS 'middle'
    REPORT VAL(v, 0, 2) AS 'rim'
    REPORT VAL(shoop, 0, 1) AS 'hoop_at_bore'
    REPORT VAL(srr, 1.5*cos(pi/5), 1.5*sin(pi/5)) AS 'radial_middle'
END
