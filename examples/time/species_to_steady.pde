! Two species in a channel fed at its mouth x = 0: a is held at 1 there and turns into b at the
! rate k, and b decays at the rate m; both diffuse, the far end x = 1 and the walls are closed.
! The run starts from a = 1, b = 0 and goes on in time until the slowest mode, decaying at about
! m + D pi^2/4 = 1.25, has died out; the end must be the steady state of the same equations.
! b starts at zero everywhere, so its THRESHOLD gives the size its errors are measured against.
! Exact steady state, with al^2 = k/D and be^2 = m/D:
!   a = cosh(al (1 - x))/cosh(al),
!   b = c (a - cosh(be (1 - x))/cosh(be)) with c = k/(m - k),
! and the mean of b is c (tanh(al)/al - tanh(be)/be).
! expect a_mid[2] = 0.10808468 +- 5e-6
! expect b_mid[2] = 0.21196254 +- 5e-6
! expect b_end[2] = 0.12332844 +- 5e-6
! expect b_mean[2] = 0.18309626 +- 5e-6

TITLE 'Two species reaching their steady state'
VARIABLES a, b(THRESHOLD = 0.1)
DEFINITIONS
  D = 0.1
  k = 2
  m = 1
INITIAL VALUES
  a = 1
  b = 0
EQUATIONS
  a: dt(a) = div(D*grad(a)) - k*a
  b: dt(b) = div(D*grad(b)) + k*a - m*b
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 0.2) TO (0, 0.2)
    VALUE(a) = 1 VALUE(b) = 0 LINE TO CLOSE
TIME 0 TO 20
PLOTS
  FOR t = 1, 20
  ELEVATION(a, b) FROM (0, 0.1) TO (1, 0.1)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(a, 0.5, 0.1) AS 'a_mid'
    REPORT VAL(b, 0.5, 0.1) AS 'b_mid'
    REPORT VAL(b, 1, 0.1) AS 'b_end'
    REPORT INTEGRAL(b)/0.2 AS 'b_mean'
END
