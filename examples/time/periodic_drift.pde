! A wave of concentration carried along a periodic channel at speed 1 while it diffuses.
! Exact: u = 1 + exp(-D pi^2 t) sin(pi (x - t)).
! The time error limit holds for each step, and the phase errors of the steps add up: with the
! default limit the values are off by some 3 percent of the height of the wave at t = 1.
! expect a = 0.5060967 +- 1e-3
! expect b = 1.3588417 +- 1e-3
! expect c = 1.1886543 +- 1e-3
! expect total = 2 +- 1e-3

TITLE 'Periodic drift'
SELECT terrlim = 1e-5
VARIABLES u
DEFINITIONS
  D = 0.05
INITIAL VALUES u = 1 + sin(pi*x)
EQUATIONS
  u: dt(u) + dx(u) = D*div(grad(u))
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (2, 0)
    PERIODIC (x - 2, y) LINE TO (2, 1)
    LINE TO (0, 1) TO CLOSE
TIME 0 TO 1
PLOTS
  FOR t = 1
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.3, 0.5) AS 'a'
    REPORT VAL(u, 1.2, 0.2) AS 'b'
    REPORT VAL(u, 1.9, 0.8) AS 'c'
    REPORT INTEGRAL(u) AS 'total'
END
