! A single mode of a square plate decays; its history is kept at two points, and its integral too.
! Exact: u = exp(-2 pi^2 t) sin(pi x) sin(pi y), so at t = 0.1 the centre holds exp(-2 pi^2/10)
! and the plate 4/pi^2 times that.
! expect centre = 0.1389106 +- 1e-3
! expect total = 0.0562986 +- 5e-4

TITLE 'Plate histories'
SELECT regrid = off  ngrid = 10  errlim = 1e-5
VARIABLES u(threshold = 0.01)
INITIAL VALUES u = sin(pi*x)*sin(pi*y)
EQUATIONS
  u: dt(u) = div(grad(u))
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 0.1
PLOTS
  FOR t = 0.1
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.5) AS 'centre'
    REPORT INTEGRAL(u) AS 'total'
HISTORIES
  HISTORY(u) AT (0.5, 0.5) (0.25, 0.25) EXPORT EPS INTEGRATE
  HISTORY(INTEGRAL(u)) EXPORT FORMAT '#t #1'
END
