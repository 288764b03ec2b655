! A unit cube that repeats along x, y and z: its opposite faces are mapped onto each other, so it
! has no boundary at all, and the cubic elements must join across every face, edge and corner.
! Exact: u = sin(2 pi x + 1) + cos(2 pi y + 0.7) sin(2 pi z + 0.5), whose slope across each pair
! of mapped faces is not zero. All eight corners are one point of the repeated solid.
! expect inside = 0.2981948 +- 2e-3
! expect corner = 1.2081559 +- 2e-3
! expect far_corner = 1.2081559 +- 2e-3
! expect jump_x = 0 +- 1e-9
! expect jump_y = 0 +- 1e-9
! expect jump_z = 0 +- 1e-9
! expect jump_edge = 0 +- 1e-9
! expect jump_corner = 0 +- 1e-9

TITLE 'Periodic cube'
COORDINATES cartesian3
SELECT ngrid = 4  order = 3  errlim = 1e-4
VARIABLES u
DEFINITIONS
  wave = sin(2*pi*x + 1)
  twist = cos(2*pi*y + 0.7)*sin(2*pi*z + 0.5)
EQUATIONS
  u: div(grad(u)) - u + (1 + 4*pi^2)*wave + (1 + 8*pi^2)*twist = 0
PERIODIC EXTRUSION z = 0, 1
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0)
    PERIODIC (x - 1, y) LINE TO (1, 1)
    PERIODIC (x, y - 1) LINE TO (0, 1)
    NATURAL(u) = 0 LINE TO CLOSE
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.3, 0.6, 0.45) AS 'inside'
    REPORT VAL(u, 0, 0, 0) AS 'corner'
    REPORT VAL(u, 1, 1, 1) AS 'far_corner'
    REPORT VAL(u, 0, 0.3, 0.6) - VAL(u, 1, 0.3, 0.6) AS 'jump_x'
    REPORT VAL(u, 0.4, 0, 0.7) - VAL(u, 0.4, 1, 0.7) AS 'jump_y'
    REPORT VAL(u, 0.6, 0.2, 0) - VAL(u, 0.6, 0.2, 1) AS 'jump_z'
    REPORT VAL(u, 0, 0, 0.37) - VAL(u, 1, 1, 0.37) AS 'jump_edge'
    REPORT VAL(u, 1, 0, 1) - VAL(u, 0, 1, 0) AS 'jump_corner'
END
