! A warm spot in a fluid that turns as a rigid body, once round in unit time, spreads slowly as
! it goes: convection at a cell Peclet number near 100, with the mesh refined ahead of the spot
! and merged behind it as it moves, for a quarter turn.
! Exact: a turning flow and an even diffusion commute, so the spot stays a Gaussian about the
! turning centre (0.5 cos 2 pi t, 0.5 sin 2 pi t): c = s0^2/(s0^2 + 4 kappa t)
! exp(-r^2/(s0^2 + 4 kappa t)). Its peak is 0.9523810 and 0.9090909 at t = 0.125 and 0.25, where
! the centre is at (0, 0.5), and its amount pi s0^2 = 0.03141593 stays.
! The error limits hold each step's error, not what the steps add up to as the spot goes round.
! With the default ERRLIM the run ends with an estimated error of 1.8e-3, yet the peak is 0.873 at
! t = 0.25, 4 % low, the worst error is 0.091 and the spot undershoots to -0.015. ERRLIM 3e-4
! gives a peak 0.7 % low, as below, and 1e-4 one 0.2 % low.
! expect peak[1] = 0.9523810 +- 5e-3
! expect peak[2] = 0.9090909 +- 0.015
! expect end_point[2] = 0.9090909 +- 0.01
! expect amount[2] = 0.03141593 +- 3e-5
! expect worst[2] = 0 +- 0.05
! expect lowest[2] = 0 +- 1e-3

TITLE 'A warm spot carried round'
SELECT errlim = 3e-4
VARIABLES c
DEFINITIONS
  w = 2*pi
  kappa = 1e-3
  s0 = 0.1
  u = -w*y
  v = w*x
  xc = 0.5*cos(w*t)
  yc = 0.5*sin(w*t)
  spread = s0^2 + 4*kappa*t
  exact = s0^2/spread*exp(-((x - xc)^2 + (y - yc)^2)/spread)
INITIAL VALUES c = exp(-((x - 0.5)^2 + y^2)/s0^2)
EQUATIONS
  c: dt(c) + u*dx(c) + v*dy(c) = kappa*div(grad(c))
BOUNDARIES
  REGION 1
    START (-1, -1) VALUE(c) = 0
    LINE TO (1, -1) TO (1, 1) TO (-1, 1) TO CLOSE
TIME 0 TO 0.25
PLOTS
  FOR t = 0.125, 0.25
  CONTOUR(c)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT GLOBALMAX(c) AS 'peak'
    REPORT VAL(c, 0, 0.5) AS 'end_point'
    REPORT INTEGRAL(c) AS 'amount'
    REPORT GLOBALMAX(abs(c - exact)) AS 'worst'
    REPORT GLOBALMIN(c) AS 'lowest'
END
