! Two species in an insulated square: a turns into b at rate 2 a and back at rate b, and b
! diffuses ten times slower than a. At first there is only a, more of it on the left.
! Exact: nothing leaves, so the amount of a + b stays 1; at rest both are even, with 2 a = b,
! so a = 1/3 and b = 2/3 everywhere.
! expect total[1] = 1 +- 1e-4
! expect total[2] = 1 +- 1e-4
! expect a_left[2] = 0.333333 +- 1e-4
! expect a_right[2] = 0.333333 +- 1e-4
! expect b_left[2] = 0.666667 +- 1e-4
! expect b_right[2] = 0.666667 +- 1e-4

TITLE 'Reversible reaction'
VARIABLES a, b(threshold = 0.1)
DEFINITIONS
  forward = 2
  back = 1
  rate = forward*a - back*b
INITIAL VALUES
  a = 1 + 0.5*cos(pi*x)
  b = 0
EQUATIONS
  a: dt(a) = div(grad(a)) - rate
  b: dt(b) = div(0.1*grad(b)) + rate
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 100
PLOTS
  FOR t = 0.1, 100
  CONTOUR(a)
  CONTOUR(b)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT INTEGRAL(a + b) AS 'total'
    REPORT VAL(a, 0, 0.5) AS 'a_left'
    REPORT VAL(a, 1, 0.5) AS 'a_right'
    REPORT VAL(b, 0, 0.5) AS 'b_left'
    REPORT VAL(b, 1, 0.5) AS 'b_right'
HISTORIES
  HISTORY(a, b) AT (0, 0.5)
END
