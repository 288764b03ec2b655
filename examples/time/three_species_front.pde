! Two species that meet react quickly into a third, A + B -> C, all three diffusing alike in a
! strip closed all round. A starts on the left, B on the right; the mesh follows the front where
! they meet, and the history of all three is kept at the left end.
! Exact: a - b and a + c obey the plain diffusion equation, so a - b = 2 cos(pi x) e^(-D pi^2 t)
! and a + c = 1 + cos(pi x) e^(-D pi^2 t), whatever the rate; a + b + 2c stays 2 on average.
! expect difference[1] = 1.2642407 +- 2e-3
! expect difference[2] = 0.9878066 +- 2e-3
! expect sum[2] = 1.4939033 +- 2e-3
! expect total[2] = 2 +- 1e-3
! expect left_diff = 1.2209961 +- 3e-3
! expect left_sum = 1.6104980 +- 3e-3

TITLE 'Three species front'
VARIABLES
  a
  b
  c(THRESHOLD = 0.1)
DEFINITIONS
  D = 0.05
  rate = 50
  reaction = rate*a*b
INITIAL VALUES
  a = 1 + cos(pi*x)
  b = 1 - cos(pi*x)
  c = 0
EQUATIONS
  a: D*div(grad(a)) - reaction = dt(a)
  b: D*div(grad(b)) - reaction = dt(b)
  c: D*div(grad(c)) + reaction = dt(c)
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 0.1) TO (0, 0.1) TO CLOSE
FRONT (a - b, 0.02)
TIME 0 TO 1
PLOTS
  FOR t = 0.5, 1
  ELEVATION(a, b, c) FROM (0, 0.05) TO (1, 0.05)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(a - b, 0.2, 0.05) AS 'difference'
    REPORT VAL(a + c, 0.2, 0.05) AS 'sum'
    REPORT INTEGRAL(a + b + 2*c)/0.1 AS 'total'
HISTORIES
  HISTORY(a - b, a + c) AT (0, 0.05) EXPORT FILE 'result_history.txt'
    FORMAT 't= #t left_diff= #1 left_sum= #2'
  HISTORY(a, b, c) AT (0, 0.05)
END
