! A unit block, free but for symmetry rollers on x = 0 and y = 0 and one point held along z, is
! held at temperature 0 on its bottom and 1 on its top, so that temp = z. Its thermal strain
! alpha z grows linearly upwards, which the block takes up by bending, free of stress. Heat and
! the three displacements are solved together, with quadratic elements, in three dimensions; a
! cut shows w and the grid shows the block bent, ten times over.
! Exact: u = alpha x z, v = alpha y z, w = alpha (z^2 - x^2 - y^2)/2 and no stress; quadratic
! elements hold it to rounding. On the axis x = y = 0, w = alpha z^2/2 is held at its two ends.
! expect u_corner = 0.01 +- 1e-8
! expect w_corner = -0.005 +- 1e-8
! expect w_base = -0.01 +- 1e-8
! expect stress = 0 +- 1e-6
! expect miss = 0 +- 1e-8

TITLE 'Heated block bends free of stress'
COORDINATES cartesian3
SELECT order = 2  ngrid = 5
VARIABLES temp, u, v, w
DEFINITIONS
  young = 100
  nu = 0.3
  alpha = 0.01
  lam = young*nu/((1 + nu)*(1 - 2*nu))
  mu = young/(2*(1 + nu))
  th = alpha*temp
  exx = dx(u) - th
  eyy = dy(v) - th
  ezz = dz(w) - th
  vol = exx + eyy + ezz
  sxx = lam*vol + 2*mu*exx
  syy = lam*vol + 2*mu*eyy
  szz = lam*vol + 2*mu*ezz
  sxy = mu*(dy(u) + dx(v))
  sxz = mu*(dz(u) + dx(w))
  syz = mu*(dz(v) + dy(w))
  exact_w = alpha*(z^2 - x^2 - y^2)/2
EQUATIONS
  temp: div(grad(temp)) = 0
  u: dx(sxx) + dy(sxy) + dz(sxz) = 0
  v: dx(sxy) + dy(syy) + dz(syz) = 0
  w: dx(sxz) + dy(syz) + dz(szz) = 0
EXTRUSION z = 0, 1
BOUNDARIES
  SURFACE 1 VALUE(temp) = 0
  SURFACE 2 VALUE(temp) = 1
  REGION 1
    START (0, 0) POINT VALUE(w) = alpha*z^2/2
    VALUE(v) = 0 LINE TO (1, 0)
    NOBC(v) LINE TO (1, 1) TO (0, 1)
    VALUE(u) = 0 LINE TO CLOSE
PLOTS
  CONTOUR(w) ON y = 0.5
  GRID(x + 10*u, y + 10*v, z + 10*w)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 1, 1, 1) AS 'u_corner'
    REPORT VAL(w, 1, 1, 1) AS 'w_corner'
    REPORT VAL(w, 1, 1, 0) AS 'w_base'
    REPORT GLOBALMAX(ABS(sxx) + ABS(szz) + ABS(sxz)) AS 'stress'
    REPORT GLOBALMAX(ABS(w - exact_w)) AS 'miss'
END
