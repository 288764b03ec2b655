! Schnakenberg's reaction of an activator u and an inhibitor v that diffuses ten times as fast,
!   dt(u) = del2(u) + a - u + u^2 v,   dt(v) = d del2(v) + b - u^2 v,
! with a = 0.1, b = 0.9, d = 10, just past the threshold of Turing's instability, in a strip 10 long
! whose ends are periodic. The even state u0 = 1, v0 = 0.9 is stable against even changes, but a
! wave of length 10 grows: it is started as a small sine in u, and its amplitude is read by
! projecting u - u0 on that sine.
! Exact (the linearised equations, for the wave number k = 2 pi/10): the growth rate is the larger
! root of s^2 - (fu + gv - (1 + d) k^2) s + (fu - k^2)(gv - d k^2) - fv gu = 0, with fu = 0.8,
! fv = 1, gu = -1.8, gv = -1: s = 0.04467632. The other root, -4.587, dies out at once, so the
! projection is 0.008424612 at t = 10 and 0.01316972 at t = 20, and the rate between them is s.
! The time steps, a tenth of the run long at the end, make the wave grow some 0.2 % too fast over
! these ten units (as ERRLIM allows each step); with ERRLIM 1e-7 the rate comes to 0.044686.
! expect amp[1] = 0.005 +- 1e-8
! expect amp[2] = 0.008424612 +- 3e-5
! expect amp[3] = 0.01316972 +- 6e-5
! expect rate[3] = 0.04467632 +- 5e-4

TITLE 'Turing wave growing'
VARIABLES u, v
DEFINITIONS
  a = 0.1
  b = 0.9
  d = 10
  len = 10
  u0 = a + b
  v0 = b/u0^2
  amp = INTEGRAL((u - u0)*sin(2*pi*x/len))
  rate = IF t > 10 THEN ln(amp/0.008424612)/(t - 10) ELSE 0
INITIAL VALUES
  u = u0 + 1e-3*sin(2*pi*x/len)
  v = v0
EQUATIONS
  u: dt(u) = div(grad(u)) + a - u + u^2*v
  v: dt(v) = d*div(grad(v)) + b - u^2*v
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (len, 0)
    PERIODIC(x - len, y) LINE TO (len, 1)
    LINE TO (0, 1) TO CLOSE
TIME 0 TO 20
PLOTS
  FOR t = 0, 10, 20
  CONTOUR(u)
  ELEVATION(u) FROM (0, 0.5) TO (len, 0.5)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT amp AS 'amp'
    REPORT rate AS 'rate'
END
