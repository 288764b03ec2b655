! A bar 4 long with a square section, bent by a moment at its free end in two stages: the end
! stress c z grows with the height z, with c = 1 and then c = -2. The other end is held in the
! exact displacement, so that the bar bends as a long beam would along its whole length; the sag
! is read along the axis, and exported at five points.
! Exact (pure bending, sxx = c z and every other stress zero, E = 100, nu = 0.3):
! u = c x z/E, v = -nu c y z/E, w = -c (x^2 + nu (z^2 - y^2))/(2 E); at the tip w = -8 c/E,
! -0.08 and 0.16; along the axis the sag is -c x^2/(2 E). The field is quadratic, so the cubic
! cells hold it to rounding on any mesh.
! expect tip[1] = -0.08 +- 1e-6
! expect tip[2] = 0.16 +- 1e-6
! expect end_turn[1] = 0.02 +- 1e-6
! expect narrowing[2] = 1.5e-3 +- 1e-7
! expect stress[1] = 0.4 +- 1e-5
! expect stress[2] = -0.8 +- 1e-5
! expect cross_stress[2] = 0 +- 1e-6
! expect sag[2] = -5e-3 +- 1e-6
! expect sag[3] = -0.02 +- 1e-6
! expect sag[5] = -0.08 +- 1e-6
! expect sag[8] = 0.04 +- 1e-6
! expect sag[10] = 0.16 +- 1e-6

TITLE 'Bar bent by staged end moments'
COORDINATES cartesian3
SELECT stages = 2
VARIABLES u, v, w
DEFINITIONS
  young = 100
  nu = 0.3
  len = 4
  c = STAGED(1, -2)   ! the end stress grows by c per unit of height
  lam = young*nu/((1 + nu)*(1 - 2*nu))
  g = young/(2*(1 + nu))
  ev = dx(u) + dy(v) + dz(w)
  sxx = lam*ev + 2*g*dx(u)
  syy = lam*ev + 2*g*dy(v)
  szz = lam*ev + 2*g*dz(w)
  sxy = g*(dy(u) + dx(v))
  sxz = g*(dz(u) + dx(w))
  syz = g*(dz(v) + dy(w))
  exact_u = c*x*z/young
  exact_v = -nu*c*y*z/young
  exact_w = -c*(x^2 + nu*(z^2 - y^2))/(2*young)
EQUATIONS
  u: dx(sxx) + dy(sxy) + dz(sxz) = 0
  v: dx(sxy) + dy(syy) + dz(syz) = 0
  w: dx(sxz) + dy(syz) + dz(szz) = 0
EXTRUSION
  SURFACE 'bottom' z = -0.5
  SURFACE 'top' z = 0.5
BOUNDARIES
  REGION 1
    START (0, -0.5) LINE TO (len, -0.5)
    NATURAL(u) = c*z LINE TO (len, 0.5)
    NATURAL(u) = 0 LINE TO (0, 0.5)
    VALUE(u) = exact_u VALUE(v) = exact_v VALUE(w) = exact_w LINE TO CLOSE
PLOTS
  CONTOUR(sxx) ON y = 0
  GRID(x + 5*u, y + 5*v, z + 5*w)
  ELEVATION(w, exact_w) FROM (0, 0, 0) TO (len, 0, 0) EXPORT(5) FILE 'result_sag.txt' FORMAT 'sag= #1 at= #x'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(w, len, 0, 0) AS 'tip'
    REPORT VAL(u, len, 0.3, 0.5) AS 'end_turn'
    REPORT VAL(v, 2, 0.5, 0.5) AS 'narrowing'
    REPORT VAL(sxx, 1, 0.2, 0.4) AS 'stress'
    REPORT VAL(szz, 1, 0.2, 0.4) AS 'cross_stress'
END
