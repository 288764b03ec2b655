! A slab that repeats along x, its ends mapped onto each other, between two held surfaces.
! Exact: u = (1 + z) sin(pi x), whose slope across the two mapped walls is not zero.
! expect inside = 1.5 +- 5e-3
! expect left = 0 +- 5e-3
! expect right = 0 +- 5e-3
! expect quarter = -1.06066 +- 5e-3

TITLE 'Periodic slab'
COORDINATES cartesian3
SELECT regrid = off  ngrid = 6  errlim = 1e-4
VARIABLES u
EQUATIONS
  u: div(grad(u)) - u + (pi^2 + 1)*(1 + z)*sin(pi*x) = 0
EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'top' z = 1
BOUNDARIES
  SURFACE 'bottom' VALUE(u) = sin(pi*x)
  SURFACE 'top' VALUE(u) = 2*sin(pi*x)
  REGION 1
    START (0, 0) NATURAL(u) = 0 LINE TO (2, 0)
    PERIODIC (x - 2, y) LINE TO (2, 1)
    NATURAL(u) = 0 LINE TO (0, 1) TO CLOSE
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.5, 0.5) AS 'inside'
    REPORT VAL(u, 0, 0.3, 0.6) AS 'left'
    REPORT VAL(u, 2, 0.3, 0.6) AS 'right'
    REPORT VAL(u, 1.75, 0.7, 0.5) AS 'quarter'
END
