! A thin disc of radius 1 spins about its axis at three speeds in turn, w = 1, 2 and 3 (plane
! stress, density 1, Young's modulus 1, Poisson's ratio 0.3). A quarter of it is solved: the cut
! along y = 0 holds v = 0 and the cut along x = 0 holds u = 0, both free of shear; the rim is free.
! Exact: u_r = (1 - nu) rho w^2 r ((3 + nu) b^2 - (1 + nu) r^2)/(8 E), 0.175 w^2 at the rim; the
! hoop stress rho w^2 ((3 + nu) b^2 - (1 + 3 nu) r^2)/8 is 0.4125 w^2 at the centre, 0.353125 w^2 at
! r = 0.5 and 0.175 w^2 at the rim, and the radial stress (3 + nu) rho w^2 (b^2 - r^2)/8 is
! 0.309375 w^2 at r = 0.5.
! expect rim[1] = 0.175 +- 5e-4
! expect rim[2] = 0.7 +- 2e-3
! expect rim[3] = 1.575 +- 4e-3
! expect rim_y[3] = 1.575 +- 4e-3
! expect hoop_centre[1] = 0.4125 +- 2e-3
! expect hoop_half[2] = 1.4125 +- 5e-3
! expect hoop_rim[3] = 1.575 +- 1e-2
! expect radial_half[3] = 2.784375 +- 1e-2

TITLE 'Spinning disc'
VARIABLES disp = VECTOR(u, v)
DEFINITIONS
  w = STAGED(1, 2, 3)
  rho = 1
  young = 1
  nu = 0.3
  stiffness = young/(1 - nu^2)
  sxx = stiffness*(dx(u) + nu*dy(v))
  syy = stiffness*(dy(v) + nu*dx(u))
  sxy = young/(2*(1 + nu))*(dy(u) + dx(v))
EQUATIONS
  u: dx(sxx) + dy(sxy) + rho*w^2*x = 0
  v: dx(sxy) + dy(syy) + rho*w^2*y = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(v) = 0 LOAD(u) = 0 LINE TO (1, 0)
    NOBC(u) NOBC(v) ARC (CENTER = 0, 0) ANGLE = 90
    VALUE(u) = 0 LOAD(v) = 0 LINE TO CLOSE
PLOTS
  GRID(x + u/10, y + v/10)
  CONTOUR(syy) PAINTED
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 1, 0) AS 'rim'
    REPORT VAL(v, 0, 1) AS 'rim_y'
    REPORT VAL(syy, 0, 0) AS 'hoop_centre'
    REPORT VAL(syy, 0.5, 0) AS 'hoop_half'
    REPORT VAL(syy, 1, 0) AS 'hoop_rim'
    REPORT VAL(sxx, 0.5, 0) AS 'radial_half'
END
