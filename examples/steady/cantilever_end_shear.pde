! A cantilever of length 10 and depth 2 in plane stress, clamped at x = 10 by the exact
! displacements there and loaded at its free end x = 0 by a shear traction spread as a parabola
! over the depth, with a resultant P = 1; its top and bottom are free.
! Exact (the cantilever solution of elasticity, a cubic that cubic elements reproduce):
! sxx = -P x y/I, sxy = -P (c^2 - y^2)/(2 I) with I = 2 c^3/3, and the deflection of the free end
! P L^3/(3 E I) = 0.5. The root carries the shear -P and the moment -P L.
! expect tip = 0.5 +- 1e-6
! expect tip_top = 0.0736875 +- 1e-6
! expect bending = -3.75 +- 1e-5
! expect shear_mid = -0.75 +- 1e-5
! expect root_shear = -1 +- 1e-5
! expect root_moment = -10 +- 1e-4
! expect worst = 0 +- 1e-8

TITLE 'Cantilever under an end shear'
VARIABLES u, v
DEFINITIONS
  young = 1000  nu = 0.25  shear = young/(2*(1 + nu))
  L = 10  c = 1  P = 1  inertia = 2*c^3/3
  stiffness = young/(1 - nu^2)
  sxx = stiffness*(dx(u) + nu*dy(v))
  syy = stiffness*(dy(v) + nu*dx(u))
  sxy = shear*(dy(u) + dx(v))
  uex = -P*x^2*y/(2*young*inertia) - nu*P*y^3/(6*young*inertia) + P*y^3/(6*shear*inertia)
        + (P*L^2/(2*young*inertia) - P*c^2/(2*shear*inertia))*y
  vex = nu*P*x*y^2/(2*young*inertia) + P*x^3/(6*young*inertia) - P*L^2*x/(2*young*inertia)
        + P*L^3/(3*young*inertia)
EQUATIONS
  u: dx(sxx) + dy(sxy) = 0
  v: dx(sxy) + dy(syy) = 0
BOUNDARIES
  REGION 1
    START 'free' (0, c) LOAD(u) = 0 LOAD(v) = P*(c^2 - y^2)/(2*inertia) LINE TO (0, -c)
    NOBC(u) NOBC(v) LINE TO (L, -c)
    VALUE(u) = uex VALUE(v) = vex LABEL 'root' LINE TO (L, c) ENDLABEL 'root'
    NOBC(u) NOBC(v) LINE TO CLOSE
PLOTS
  CONTOUR(sxx)
  GRID(x + 2*u, y + 2*v)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(v, 0, 0) AS 'tip'
    REPORT VAL(u, 0, c) AS 'tip_top'
    REPORT VAL(sxx, 5, 0.5) AS 'bending'
    REPORT VAL(sxy, 5, 0) AS 'shear_mid'
    REPORT LINE_INTEGRAL(sxy, 'root') AS 'root_shear'
    REPORT LINE_INTEGRAL(sxx*y, 'root') AS 'root_moment'
    REPORT GLOBALMAX(abs(v - vex)) AS 'worst'
END
