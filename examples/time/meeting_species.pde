! Two species in a closed square, one richer on the left and the other on the right, meet and
! react, a + b -> c, at the rate 5 a b; a and b diffuse alike (0.1) and the product at half
! that rate.
! Exact: a - b obeys the plain diffusion equation, so a - b = cos(pi x) exp(-0.1 pi^2 t), which is
! 0.610498 at t = 0.5 and 0.138911 at t = 2 on the left wall. No matter leaves, and each
! reaction turns one a and one b into one c: the integrals of a + c and of b + c stay at 1.
! expect difference[1] = 0.610498 +- 5e-4
! expect difference[2] = 0.138911 +- 1e-3
! expect a_total[1] = 1 +- 1e-4
! expect a_total[2] = 1 +- 1e-4
! expect b_total[2] = 1 +- 1e-4

TITLE 'Two species meeting'
VARIABLES a, b, c(threshold = 0.01)
DEFINITIONS
  spread = 0.1
  rate = 5
  r = rate*a*b
INITIAL VALUES
  a = 1 + 0.5*cos(pi*x)
  b = 1 - 0.5*cos(pi*x)
  c = 0
EQUATIONS
  a: dt(a) = spread*div(grad(a)) - r
  b: dt(b) = spread*div(grad(b)) - r
  c: dt(c) = 0.5*spread*div(grad(c)) + r
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 2
PLOTS
  FOR t = 0.5, 2
  CONTOUR(a)
  CONTOUR(c) PAINTED
  ELEVATION(a, b, c) FROM (0, 0.5) TO (1, 0.5)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(a - b, 0, 0.5) AS 'difference'
    REPORT INTEGRAL(a + c) AS 'a_total'
    REPORT INTEGRAL(b + c) AS 'b_total'
HISTORIES
  HISTORY(INTEGRAL(c))
END
