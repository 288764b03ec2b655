! Consecutive first-order reactions A -> B -> C in a closed vessel, starting from an uneven charge of A.
! All three diffuse alike, so the uneven part fades by exp(-D pi^2 t) while the kinetics act on all.
! Exact: a = exp(-k1 t) m, b = k1/(k2 - k1) (exp(-k1 t) - exp(-k2 t)) m, with
! m = 1 + 0.5 exp(-D pi^2 t) cos(pi x); the total amount a + b + c stays 1.
! expect time[1] = 0.5 +- 1e-6
! expect a_left[1] = 0.7982308 +- 2e-3
! expect b_left[1] = 0.2522891 +- 2e-3
! expect b_right[1] = 0.1204738 +- 2e-3
! expect b_total[1] = 0.1917002 +- 1e-3
! expect amount[1] = 1 +- 1e-3
! expect time[2] = 2 +- 1e-6
! expect a_left[2] = 0.1557389 +- 1e-3
! expect b_left[2] = 0.0764432 +- 1e-3
! expect b_right[2] = 0.0546550 +- 1e-3
! expect b_total[2] = 0.0664283 +- 1e-3
! expect amount[2] = 1 +- 1e-3

TITLE 'Consecutive reactions'
VARIABLES a, b(threshold = 0.01), c(threshold = 0.01)
DEFINITIONS
  k1 = 1
  k2 = 3
  D = 0.05
INITIAL VALUES
  a = 1 + 0.5*cos(pi*x)
  b = 0
  c = 0
EQUATIONS
  a: dt(a) = D*div(grad(a)) - k1*a
  b: dt(b) = D*div(grad(b)) + k1*a - k2*b
  c: dt(c) = D*div(grad(c)) + k2*b
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 2
PLOTS
  FOR t = 0.5, 2
  CONTOUR(b)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT t AS 'time'
    REPORT VAL(a, 0.2, 0.5) AS 'a_left'
    REPORT VAL(b, 0.2, 0.5) AS 'b_left'
    REPORT VAL(b, 0.9, 0.3) AS 'b_right'
    REPORT INTEGRAL(b) AS 'b_total'
    REPORT INTEGRAL(a + b + c) AS 'amount'
HISTORIES
  HISTORY(INTEGRAL(a), INTEGRAL(b), INTEGRAL(c))
END
