! A square bar hanging from its clamped top under its own weight, with Poisson's ratio zero so that
! its sides stay straight. A cut along its length shows the stretch growing towards the top.
! Exact: the stress is rho g z, and w = rho g (z^2 - L^2)/(2 E); u = v = 0. Since u and v stay
! zero, their THRESHOLD gives the scale of their errors.
! expect bottom = -0.005 +- 5e-5
! expect middle = -0.00375 +- 5e-5
! expect stress = 0.5 +- 5e-3
! expect side_shift = 0 +- 1e-5
! expect reaction = 0.04 +- 4e-4

TITLE 'Hanging bar'
COORDINATES cartesian3
SELECT ngrid = 4
VARIABLES u(threshold = 1e-4), v(threshold = 1e-4), w
DEFINITIONS
  young = 100
  nu = 0
  rhog = 1
  len = 1
  lam = young*nu/((1 + nu)*(1 - 2*nu))
  g = young/(2*(1 + nu))
  ev = dx(u) + dy(v) + dz(w)
  sxx = lam*ev + 2*g*dx(u)
  syy = lam*ev + 2*g*dy(v)
  szz = lam*ev + 2*g*dz(w)
  sxy = g*(dy(u) + dx(v))
  sxz = g*(dz(u) + dx(w))
  syz = g*(dz(v) + dy(w))
EQUATIONS
  u: dx(sxx) + dy(sxy) + dz(sxz) = 0
  v: dx(sxy) + dy(syy) + dz(syz) = 0
  w: dx(sxz) + dy(syz) + dz(szz) - rhog = 0
EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'top' z = len
BOUNDARIES
  SURFACE 'top' VALUE(u) = 0 VALUE(v) = 0 VALUE(w) = 0
  REGION 1
    START (0, 0) LINE TO (0.2, 0) TO (0.2, 0.2) TO (0, 0.2) TO CLOSE
PLOTS
  CONTOUR(w) ON x = 0.1
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(w, 0.1, 0.1, 0) AS 'bottom'
    REPORT VAL(w, 0.05, 0.15, 0.5) AS 'middle'
    REPORT VAL(szz, 0.13, 0.07, 0.5) AS 'stress'
    REPORT VAL(u, 0.2, 0.1, 0.3) AS 'side_shift'
    REPORT SURF_INTEGRAL(szz, 'top') AS 'reaction'
END
