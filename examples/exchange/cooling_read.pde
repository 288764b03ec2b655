! The plate of cooling_write.pde cools on for another 0.05, starting from the temperature that
! run left in its transfer file. This run draws the plate with a seam across it and cells that grow
! from the left to the right, so the transfer is read onto another mesh than the one that wrote it.
! Exact: u = e^(-2 pi^2 (0.05 + t)) sin(pi x) sin(pi y); at t = 0.05 and (0.3, 0.6), 0.1068811.
! The default error limit holds the time error to about 0.4 percent, which sets the tolerances.
! after cooling_write.pde
! expect start = 0.2867692 +- 2e-3
! expect end = 0.1068811 +- 1e-3
! expect content = 0.0562986 +- 5e-4

TITLE 'Cooling plate, second half'
VARIABLES u
DEFINITIONS
  TRANSFER('cooling_write_output/plate_1.xfr', before)
INITIAL VALUES
  u = before
EQUATIONS
  u: div(grad(u)) = dt(u)
BOUNDARIES
  REGION 1
    MESH_SPACING = 0.03 + 0.1*x
    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
  FEATURE START (0.2, 0.1) LINE TO (0.9, 0.7)
TIME 0 TO 0.05
PLOTS
  FOR t = 0.05
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(before, 0.3, 0.6) AS 'start'
    REPORT VAL(u, 0.3, 0.6) AS 'end'
    REPORT INTEGRAL(u) AS 'content'
END
