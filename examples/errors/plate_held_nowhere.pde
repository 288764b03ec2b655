! A plate pulled at its right end, with its left end left free as well: nothing holds it along x,
! and the pull has nothing to balance it. The message names the displacement that nothing fixes.
! expect error "Nothing fixes the level of U (a VALUE on some boundary would), and its sources and boundary fluxes do not add up to zero."

TITLE 'Plate held nowhere'
VARIABLES u, v
DEFINITIONS
  young = 200e9  nu = 0.3  pull = 1e6
  stiffness = young/(1 - nu^2)  shear = young/(2*(1 + nu))
  sxx = stiffness*(dx(u) + nu*dy(v))  syy = stiffness*(dy(v) + nu*dx(u))
  sxy = shear*(dy(u) + dx(v))
EQUATIONS
  u: dx(sxx) + dy(sxy) = 0
  v: dx(sxy) + dy(syy) = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(v) = 0 LINE TO (2, 0)
    NOBC(v) LOAD(u) = pull LINE TO (2, 1)
    NOBC(u) LINE TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u)
END
