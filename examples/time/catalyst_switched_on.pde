! Two species in a closed square vessel, A starting unevenly, B absent. A catalyst in the middle
! square turns A into B and back, A <-> B at the rates kf = 5 and kb = 1, but only once it is
! switched on at t = 0.2; both species diffuse alike everywhere.
! Exact: until t = 0.2 nothing reacts, so b = 0 and a = 1 + cos(pi x) exp(-D pi^2 t): 1.640846 at
! x = 0.1 and 0.359154 at x = 0.9 when t = 0.2. The sum a + b only diffuses, so its integral stays
! 1. At the end the mixture is even and in balance, kf a = kb b: a = 1/6 and b = 5/6.
! expect a_left[1] = 1.640846 +- 1e-3
! expect a_right[1] = 0.359154 +- 1e-3
! expect b_total[1] = 0 +- 1e-9
! expect total[1] = 1 +- 1e-5
! expect total[2] = 1 +- 1e-5
! expect a_left[3] = 0.1666667 +- 1e-4
! expect b_left[3] = 0.8333333 +- 1e-4
! expect a_right[3] = 0.1666667 +- 1e-4
! expect b_total[3] = 0.8333333 +- 1e-4
! expect total[3] = 1 +- 1e-5

TITLE 'Catalyst switched on'
VARIABLES a, b(threshold = 0.01)
DEFINITIONS
  D = 0.2
  kf = 0
  kb = 0
  rate = IF t > 0.2 THEN kf*a - kb*b ELSE 0
INITIAL VALUES
  a = 1 + cos(pi*x)
  b = 0
EQUATIONS
  a: dt(a) = D*div(grad(a)) - rate
  b: dt(b) = D*div(grad(b)) + rate
BOUNDARIES
  REGION 'vessel'
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
  REGION 'catalyst' kf = 5  kb = 1
    START (0.25, 0.25) LINE TO (0.75, 0.25) TO (0.75, 0.75) TO (0.25, 0.75) TO CLOSE
TIME 0 TO 10
PLOTS
  FOR t = 0.2, 1, 10
  CONTOUR(b)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(a, 0.1, 0.5) AS 'a_left'
    REPORT VAL(b, 0.1, 0.5) AS 'b_left'
    REPORT VAL(a, 0.9, 0.9) AS 'a_right'
    REPORT INTEGRAL(b) AS 'b_total'
    REPORT INTEGRAL(a + b) AS 'total'
END
