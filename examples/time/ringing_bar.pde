! A bar 4 long and 1 wide, clamped at x = 0 and free elsewhere, rings in its first lengthwise
! mode: it starts from rest in the shape of that mode. Plane stress with Poisson's ratio 0, so
! the bar stretches without narrowing and the motion is exactly that of a rod. Elastic waves are
! second order in time; the velocities ud and vd make them two first-order systems. Everything
! but the mode starts at zero and the sideways motion stays there, so each variable has a
! THRESHOLD. The controls are the defaults: the backward differences that step in time damp the
! motion a little and make it lag, about 0.5 % of the energy in a period here.
! Exact: u = sin(pi x/8) cos(w t), w = pi/8 = 0.3926991, v = 0. The tip is at 0, -1, 0 and 1 at
! t = 4, 8, 12 and 16 and moves at -w = -0.3926991 at t = 4; the energy, kinetic and elastic, is
! (w^2/2) (long/2) = 0.1542126 throughout.
! expect tip[1] = 0 +- 0.015
! expect tip_speed[1] = -0.3926991 +- 1e-3
! expect tip[2] = -1 +- 3e-3
! expect tip[3] = 0 +- 0.05
! expect tip_speed[3] = 0.3926991 +- 2e-3
! expect tip[4] = 1 +- 6e-3
! expect side[4] = 0 +- 1e-5
! expect energy[1] = 0.1542126 +- 5e-4
! expect energy[4] = 0.1542126 +- 1.5e-3

TITLE 'Ringing bar'
VARIABLES u(THRESHOLD = 0.1), v(THRESHOLD = 0.1), ud(THRESHOLD = 0.1), vd(THRESHOLD = 0.1)
DEFINITIONS
  young = 1
  nu = 0
  rho = 1
  long = 4
  c = young/(1 - nu^2)
  sxx = c*(dx(u) + nu*dy(v))
  syy = c*(dy(v) + nu*dx(u))
  sxy = young/(2*(1 + nu))*(dy(u) + dx(v))
  energy = INTEGRAL(rho*(ud^2 + vd^2)/2 + (sxx*dx(u) + syy*dy(v) + sxy*(dy(u) + dx(v)))/2)
INITIAL VALUES
  u = sin(pi*x/(2*long))
  v = 0 ud = 0 vd = 0
EQUATIONS
  u: dt(u) = ud
  v: dt(v) = vd
  ud: div(sxx, sxy) = rho*dt(ud)
  vd: div(sxy, syy) = rho*dt(vd)
BOUNDARIES
  REGION 1
    START (0, 0) LOAD(ud) = 0 LOAD(vd) = 0
    LINE TO (long, 0) TO (long, 1) TO (0, 1)
    VALUE(u) = 0 VALUE(v) = 0 VALUE(ud) = 0 VALUE(vd) = 0
    LINE TO CLOSE
TIME 0 TO 16
PLOTS
  FOR t = 4, 8, 12, 16
  ELEVATION(u) FROM (0, 0.5) TO (long, 0.5)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, long, 0.5) AS 'tip'
    REPORT VAL(ud, long, 0.5) AS 'tip_speed'
    REPORT VAL(v, long, 0.5) AS 'side'
    REPORT energy AS 'energy'
END
