! A bar of two bonded layers, soft (E = 100) below and stiff (E = 300) above, both with Poisson's
! ratio 0.3, stretched by a strain of 1e-3 between its ends; the planes x = 0, y = 0 and z = 0
! hold it on rollers. Since both layers contract sideways alike, the layers do not pull on each
! other: each carries its own stress E strain, and the force is the sum (the rule of mixtures).
! Exact: u = 1e-3 x, v = -3e-4 y, w = -3e-4 z; sxx = 0.1 below and 0.3 above, syy = 0; the end
! force 1e-3 (100 0.3 + 300 0.2) = 0.09, taken as the volume integral of sxx over the length.
! The displacements are linear, which the elements represent exactly.
! expect mid_stretch = 1e-3 +- 1e-9
! expect side_shift = -3e-4 +- 1e-9
! expect top_drop = -1.5e-4 +- 1e-9
! expect soft_stress = 0.1 +- 1e-6
! expect stiff_stress = 0.3 +- 1e-6
! expect cross_stress = 0 +- 1e-6
! expect end_force = 0.09 +- 1e-6

TITLE 'Composite bar'
COORDINATES cartesian3
VARIABLES u, v, w
DEFINITIONS
  young = 100
  nu = 0.3
  strain = 1e-3
  len = 2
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
  w: dx(sxz) + dy(syz) + dz(szz) = 0
EXTRUSION
  SURFACE 'bottom' z = 0
  LAYER 'soft'
  SURFACE 'joint' z = 0.3
  LAYER 'stiff'
  SURFACE 'top' z = 0.5
BOUNDARIES
  SURFACE 'bottom' VALUE(w) = 0
  REGION 1
    LAYER 'stiff' young = 300
    START (0, 0) VALUE(v) = 0 LINE TO (len, 0)
    NOBC(v) VALUE(u) = strain*len LINE TO (len, 1)
    NOBC(u) LINE TO (0, 1)
    VALUE(u) = 0 LINE TO CLOSE
PLOTS
  CONTOUR(sxx) ON y = 0.5
  CONTOUR(w) ON x = 1
  GRID(x + 100*u, y + 100*v, z + 100*w)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 1, 0.5, 0.25) AS 'mid_stretch'
    REPORT VAL(v, 1, 1, 0.1) AS 'side_shift'
    REPORT VAL(w, 1.5, 0.5, 0.5) AS 'top_drop'
    REPORT VAL(sxx, 1, 0.5, 0.1) AS 'soft_stress'
    REPORT VAL(sxx, 1, 0.5, 0.4) AS 'stiff_stress'
    REPORT VAL(syy, 1, 0.5, 0.4) AS 'cross_stress'
    REPORT INTEGRAL(sxx)/len AS 'end_force'
END
