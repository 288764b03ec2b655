! A column that repeats along z, whose upper layer thins out to nothing near x = 1: there the
! middle surface rises to the top, and the top is two faces, each mapped onto its part of the
! bottom. The mesh is refined twice before the error is met.
! Exact: u = (1 + x^2) sin(pi z + 1), whose slope across the two end surfaces is not zero.
! expect inside = -1.088197 +- 2e-3
! expect thin = -1.808371 +- 2e-3
! expect jump = 0 +- 1e-9
! expect jump_thin = 0 +- 1e-9

TITLE 'Periodic thinning column'
COORDINATES cartesian3
SELECT ngrid = 4  errlim = 3e-4
VARIABLES u
DEFINITIONS wave = sin(pi*z + 1)
EQUATIONS
  u: div(grad(u)) - u + ((1 + pi^2)*(1 + x^2) - 2)*wave = 0
PERIODIC EXTRUSION z = 0, MIN(2, 1 + 20*MAX(0, x - 0.9)), 2
BOUNDARIES
  REGION 1
    START (0, 0) NATURAL(u) = 0 LINE TO (1, 0)
    NATURAL(u) = 2*wave LINE TO (1, 1)
    NATURAL(u) = 0 LINE TO (0, 1) TO CLOSE
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.3, 0.2, 1.2) AS 'inside'
    REPORT VAL(u, 0.97, 0.4, 1.3) AS 'thin'
    REPORT VAL(u, 0.3, 0.2, 0) - VAL(u, 0.3, 0.2, 2) AS 'jump'
    REPORT VAL(u, 0.97, 0.4, 0) - VAL(u, 0.97, 0.4, 2) AS 'jump_thin'
END
