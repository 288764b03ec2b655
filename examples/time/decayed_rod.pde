! A rod with cold ends cools until nothing is left; the run goes on long after that.
! Exact: u = exp(-pi^2 t) sin(pi x), below 1e-42 at t = 10.
! expect mid[1] = 5.172318e-5 +- 5e-7
! expect mid[2] = 0 +- 1e-12

TITLE 'Decayed rod'
COORDINATES cartesian1
SELECT regrid = off  ngrid = 20  errlim = 1e-5
VARIABLES u
INITIAL VALUES u = sin(pi*x)
EQUATIONS
  u: dxx(u) = dt(u)
BOUNDARIES
  REGION 1
    START (0) POINT VALUE(u) = 0
    LINE TO (1) POINT VALUE(u) = 0
TIME 0 TO 10
PLOTS
  FOR t = 1, 10
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5) AS 'mid'
END
