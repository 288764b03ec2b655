! Heat released by a reaction whose rate grows exponentially with temperature, in a slab with cold
! faces: u'' + lambda exp(u) = 0 (the Frank-Kamenetskii form), lambda = 1, below the critical value.
! Exact: u = -2 ln(cosh(theta (x - 1/2)/2)/cosh(theta/4)), theta = sqrt(2 lambda) cosh(theta/4).
! The heat leaving through the faces equals the heat released, INTEGRAL(lambda exp(u)).
! expect centre = 0.1405392 +- 3e-4
! expect quarter = 0.1047873 +- 3e-4
! expect heat_out = 1.098705 +- 2e-3
! expect released = 1.098705 +- 2e-3

TITLE 'Thermal explosion'
COORDINATES cartesian1
VARIABLES u
DEFINITIONS
  lambda_ = 1
EQUATIONS
  u: dxx(u) + lambda_*exp(u) = 0
BOUNDARIES
  REGION 1
    START (0) POINT VALUE(u) = 0
    LINE TO (1) POINT VALUE(u) = 0
PLOTS
  ELEVATION(u) FROM (0) TO (1)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5) AS 'centre'
    REPORT VAL(u, 0.25) AS 'quarter'
    REPORT VAL(dx(u), 0) - VAL(dx(u), 1) AS 'heat_out'
    REPORT INTEGRAL(lambda_*exp(u)) AS 'released'
END
