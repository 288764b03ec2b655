! A rod at rest whose right end advances at speed 1/2, taking the mesh along.
! Exact: u = exp(-t) sin(x) wherever the rod is; the length is 1 + t/2.
! expect length = 1.5 +- 1e-3
! expect inside = 0.2369944 +- 1e-4
! expect in_new_part = 0.3491119 +- 1e-4

TITLE 'Growing rod'
COORDINATES cartesian1
SELECT regrid = off  ngrid = 10  errlim = 1e-5
VARIABLES
  u
  xm = MOVE(x)
INITIAL VALUES u = sin(x)
EULERIAN EQUATIONS
  u: dxx(u) = dt(u)
  xm: dxx(xm) = 0    ! spreads the velocity of the ends over the mesh
BOUNDARIES
  REGION 1
    START (0) POINT VALUE(u) = 0 POINT VELOCITY(xm) = 0
    LINE TO (1) POINT VALUE(u) = exp(-t)*sin(1 + t/2) POINT VELOCITY(xm) = 0.5
TIME 0 TO 1
PLOTS
  FOR t = 1
  SUMMARY EXPORT FILE 'result.txt'
    REPORT INTEGRAL(1) AS 'length'
    REPORT VAL(u, 0.7) AS 'inside'
    REPORT VAL(u, 1.25) AS 'in_new_part'
END
