! Two species a and b enter a channel from both ends, 6 at x = 0 and 1.5 at x = 1, and react
! as A + B -> C at the rate a b; the product c is drawn off at x = 0 and cannot pass x = 1. The
! sides are closed, and the nonlinear problem is solved from zero without initial values.
! Exact: both species obey w'' = w^2, whose solution w = 6/(x + 1)^2 meets both feeds, and
! c = 6 - w - 1.5 x. The reaction makes 0.5 (w'(1) - w'(0)) = 5.25 of c, all of it drawn off at
! x = 0.
! expect a_mid = 2.6666667 +- 1e-5
! expect b_quarter = 3.84 +- 1e-5
! expect c_end = 3 +- 1e-5
! expect c_mid = 2.5833333 +- 1e-5
! expect made = 5.25 +- 1e-4
! expect c_out = 5.25 +- 1e-3

TITLE 'A + B to C between two feeds'
VARIABLES a b c
DEFINITIONS
  k = 1
  rate = k*a*b
EQUATIONS
  a: div(grad(a)) - rate = 0
  b: div(grad(b)) - rate = 0
  c: div(grad(c)) + rate = 0
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0)
    VALUE(a) = 1.5 VALUE(b) = 1.5 LINE TO (1, 0.5)
    NOBC(a) NOBC(b) LINE TO (0, 0.5)
    VALUE(a) = 6 VALUE(b) = 6 VALUE(c) = 0 LINE TO CLOSE
PLOTS
  CONTOUR(c)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(a, 0.5, 0.25) AS 'a_mid'
    REPORT VAL(b, 0.25, 0.1) AS 'b_quarter'
    REPORT VAL(c, 1, 0.3) AS 'c_end'
    REPORT VAL(c, 0.5, 0.25) AS 'c_mid'
    REPORT INTEGRAL(rate) AS 'made'
    REPORT LINE_INTEGRAL(-NORMAL(grad(c))) AS 'c_out'
END
