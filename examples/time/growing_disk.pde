! A disk whose rim moves outward at half its radius, so that the radius grows as exp(t/2); the
! curved sides of the rim must follow the circle as the mesh moves.
! Exact: area pi exp(t), perimeter 2 pi exp(t/2); u stays 1.
! expect area_ratio = 1 +- 1e-3
! expect perimeter_ratio = 1 +- 1e-3
! expect middle = 1 +- 1e-6

TITLE 'Growing disk'
SELECT regrid = off  ngrid = 4  terrlim = 1e-5
VARIABLES
  u
  xm = MOVE(x)
  ym = MOVE(y)
INITIAL VALUES u = 1
EULERIAN EQUATIONS
  u: div(grad(u)) = dt(u)
  xm: div(grad(xm)) = 0    ! spreads the velocity of the rim over the mesh
  ym: div(grad(ym)) = 0
BOUNDARIES
  REGION 1
    START (1, 0) VALUE(u) = 1 VELOCITY(xm) = x/2 VELOCITY(ym) = y/2
    ARC (CENTER = 0, 0) ANGLE = 360
TIME 0 TO 1
PLOTS
  FOR t = 1
  SUMMARY EXPORT FILE 'result.txt'
    REPORT INTEGRAL(1)/(pi*exp(t)) AS 'area_ratio'
    REPORT LINE_INTEGRAL(1)/(2*pi*exp(t/2)) AS 'perimeter_ratio'
    REPORT VAL(u, 0.5, 0.5) AS 'middle'
END
