! A box 1 by 1 by 2, held at zero all round and starting cold, heated by a source shaped like its
! slowest mode. The history at the centre is written at two times, and the profile along a line
! through the centre at the end.
! Exact: u = (1 - exp(-lam t)) S with S = sin(pi x) sin(pi y) sin(pi z/2) and lam = 2.25 pi^2,
! so the centre holds 0.6705499 at t = 0.05, 0.8914627 at t = 0.1 and 0.9882196 at t = 0.2, the
! line 0.6987768 a quarter of the way along, and the box 0.5099456 in all.
! expect history[1] = 0.6705499 +- 3e-3
! expect history[2] = 0.8914627 +- 4e-3
! expect line[1] = 0 +- 1e-9
! expect line[2] = 0.6987768 +- 3e-3
! expect line[3] = 0.9882196 +- 3e-3
! expect line[5] = 0 +- 1e-9
! expect centre = 0.9882196 +- 3e-3
! expect total = 0.5099456 +- 2e-3

TITLE 'Heated box'
COORDINATES cartesian3
VARIABLES u(threshold = 0.1)
DEFINITIONS
  lam = 2.25*pi^2
  shape = sin(pi*x)*sin(pi*y)*sin(pi*z/2)
INITIAL VALUES u = 0
EQUATIONS
  u: dt(u) = div(grad(u)) + lam*shape
EXTRUSION z = 0, 2
BOUNDARIES
  SURFACE 1 VALUE(u) = 0
  SURFACE 2 VALUE(u) = 0
  REGION 1
    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 0.2
PLOTS
  FOR t = 0.2
  ELEVATION(u) FROM (0, 0.5, 1) TO (1, 0.5, 1) EXPORT(5) FILE 'result_line.txt' FORMAT 'line= #1'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.5, 1) AS 'centre'
    REPORT INTEGRAL(u) AS 'total'
HISTORIES
  HISTORY(u) AT (0.5, 0.5, 1) EXPORT ONLY(0.05, 0.1) FILE 'result_history.txt' FORMAT 'history= #1'
END
