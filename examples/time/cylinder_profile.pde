! Reads back the radial profile that cooling_cylinder.pde exports at its last time, as a table
! in a one-dimensional cylinder, and uses it as the source of a radial equation.
! Exact: the profile is c J0(j r), so v = c J0(j r) solves v'' + v'/r + j^2 f = 0 with v(1) = 0;
! c is the cylinder's centre value at t = 0.1, about 0.2090 (0.2071 at default controls).
! after cooling_cylinder.pde
! expect centre = 0.2090297 +- 4e-3
! expect shape = 0.6699297 +- 5e-5
! expect ratio = 1 +- 1e-4

TITLE 'Cylinder profile'
COORDINATES cylinder1
VARIABLES v
DEFINITIONS
  j = 2.404825557695773
  f = TABLE('cooling_cylinder_output/cooling_cylinder_2.p02')
EQUATIONS
  v: div(grad(v)) + j^2*f = 0
BOUNDARIES
  REGION 1
    START (0) POINT NATURAL(v) = 0
    LINE TO (1) POINT VALUE(v) = 0
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(f, 0) AS 'centre'
    REPORT VAL(f, 0.5)/VAL(f, 0) AS 'shape'
    REPORT VAL(v, 0.5)/VAL(f, 0.5) AS 'ratio'
END
