! Heat in a ring-like strip whose ends are joined with a change of sign.
! Exact: u = exp(-pi^2 t) sin(pi x + 0.5).
! expect a = 0.3576317 +- 2e-3
! expect b = -0.0688663 +- 2e-3

TITLE 'Antiperiodic decay'
VARIABLES u
INITIAL VALUES u = sin(pi*x + 0.5)
EQUATIONS
  u: dt(u) = div(grad(u))
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0)
    ANTIPERIODIC (x - 1, y) LINE TO (1, 0.5)
    LINE TO (0, 0.5) TO CLOSE
TIME 0 TO 0.1
PLOTS
  FOR t = 0.1
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.25, 0.2) AS 'a'
    REPORT VAL(u, 0.9, 0.4) AS 'b'
END
