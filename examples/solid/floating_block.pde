! A block 0.5 by 0.5 by 1 rests on a cushion whose even pressure carries its weight, under two
! loads in turn: its own weight, then three times that. A quarter of a block twice as wide is
! drawn; its cut faces x = 0 and y = 0 are planes of symmetry that hold only the normal
! displacement, the sides and the top are free, and one point on the axis is held so that the
! block cannot drift up or down. Poisson's ratio 0.3 makes the block bulge as it is squeezed.
! Exact: szz = rhog (z - 1) and the other stresses are zero; u = -nu rhog (z - 1) x/E, likewise v,
! and w = rhog (z^2/2 - z + nu (x^2 + y^2)/2)/E. At rhog = 1: w = -0.00425 at the top corner,
! -0.00345 at (0.2, 0.4, 0.5); the side bulges u = 0.001125 at (0.5, 0.3, 0.25); szz = -0.5 at
! half height, and the cushion pushes back 0.25. All of it triples in the second stage.
! expect top_corner[1] = -0.00425 +- 2e-5
! expect middle[1] = -0.00345 +- 2e-5
! expect bulge[1] = 0.001125 +- 1e-5
! expect stress[1] = -0.5 +- 5e-3
! expect side_stress[1] = 0 +- 5e-3
! expect reaction[1] = -0.25 +- 2e-3
! expect top_corner[2] = -0.01275 +- 6e-5
! expect middle[2] = -0.01035 +- 6e-5
! expect bulge[2] = 0.003375 +- 3e-5
! expect stress[2] = -1.5 +- 0.015
! expect reaction[2] = -0.75 +- 6e-3

TITLE 'Block on a cushion under staged weight'
COORDINATES cartesian3
SELECT stages = 2  ngrid = 6   ! the exact displacement is quadratic: a coarse mesh holds it
VARIABLES u, v, w
DEFINITIONS
  young = 100
  nu = 0.3
  height = 1
  rhog = STAGED(1, 3)   ! the weight of a unit volume
  lam = young*nu/((1 + nu)*(1 - 2*nu))
  g = young/(2*(1 + nu))
  ev = dx(u) + dy(v) + dz(w)
  sxx = lam*ev + 2*g*dx(u)
  syy = lam*ev + 2*g*dy(v)
  szz = lam*ev + 2*g*dz(w)
  sxy = g*(dy(u) + dx(v))
  sxz = g*(dz(u) + dx(w))
  syz = g*(dz(v) + dy(w))
  exact_w = rhog*(z^2/2 - height*z + nu*(x^2 + y^2)/2)/young
EQUATIONS
  u: dx(sxx) + dy(sxy) + dz(sxz) = 0
  v: dx(sxy) + dy(syy) + dz(syz) = 0
  w: dx(sxz) + dy(syz) + dz(szz) - rhog = 0
EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'top' z = height
BOUNDARIES
  SURFACE 'bottom' NATURAL(w) = rhog*height   ! the outward traction -szz, pushing up
  REGION 1
    START (0, 0) POINT VALUE(w) = exact_w
    VALUE(v) = 0 LINE TO (0.5, 0)
    NOBC(v) LINE TO (0.5, 0.5) TO (0, 0.5)
    VALUE(u) = 0 LINE TO CLOSE
PLOTS
  CONTOUR(w) ON y = 0.25
  CONTOUR(szz) ON x = 0.25
  GRID(x + 20*u, y + 20*v, z + 20*w)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(w, 0.5, 0.5, 1) AS 'top_corner'
    REPORT VAL(w, 0.2, 0.4, 0.5) AS 'middle'
    REPORT VAL(u, 0.5, 0.3, 0.25) AS 'bulge'
    REPORT VAL(szz, 0.3, 0.1, 0.5) AS 'stress'
    REPORT VAL(sxx, 0.3, 0.1, 0.5) AS 'side_stress'
    REPORT SURF_INTEGRAL(szz, 'bottom') AS 'reaction'
END
