! A square plate, its edges held cold, cools from the shape of its slowest mode; at the end of
! the run its temperature goes to a transfer file, numbered by its plot time (plate_1.xfr),
! which cooling_read.pde takes up as its start.
! Exact: u = e^(-2 pi^2 t) sin(pi x) sin(pi y); at t = 0.05 and (0.3, 0.6), 0.2867692.
! The default error limit holds the time error to about 0.4 percent, which sets the tolerance.
! expect half = 0.2867692 +- 2e-3

TITLE 'Cooling plate, first half'
VARIABLES u
INITIAL VALUES
  u = sin(pi*x)*sin(pi*y)
EQUATIONS
  u: div(grad(u)) = dt(u)
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 0.05
PLOTS
  FOR t = 0.05
  TRANSFER(u) FILE 'plate.xfr'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.3, 0.6) AS 'half'
END
