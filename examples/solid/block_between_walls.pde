! A unit block between two smooth rigid walls at x = 0 and x = 1, which hold u = 0 and let it slide,
! standing on the floor z = 0 (w = 0) against the wall y = 0 (v = 0), is warmed evenly by 10, 20
! and then 50 degrees in three stages. The walls stop it growing along x, so it presses on them;
! across y and z it grows freely, and the more for being held along x.
! Exact (Young's modulus E = 200, Poisson's ratio 0.3, expansion 1e-3 per degree, warming dT):
! sxx = -E alpha dT = -2, -4 and -10, no other stress, v = (1 + nu) alpha dT y and
! w = (1 + nu) alpha dT z, so 0.013, 0.026 and 0.065 on the top. The cut x = 0.5 is exported on
! a grid of 3 by 3 points for each stage; the cut y = 0.5 shows w rising from the floor.
! With quadratic cells on a coarse mesh the fields, linear in the coordinates, are met to rounding;
! at default controls (cubic cells, a mesh about ten times as fine) the answers are the same but
! the run takes about 80 s.
! expect sxx[1] = -2 +- 1e-6
! expect sxx[3] = -10 +- 1e-6
! expect top[1] = 0.013 +- 1e-8
! expect top[2] = 0.026 +- 1e-8
! expect top[3] = 0.065 +- 1e-8
! expect side[3] = 0.065 +- 1e-8
! expect other[3] = 0 +- 1e-8
! expect cut[1] = -2 +- 1e-6
! expect cut[14] = -4 +- 1e-6
! expect cut[27] = -10 +- 1e-6

TITLE 'Heated block between walls'
COORDINATES cartesian3
SELECT stages = 3  order = 2  ngrid = 5
VARIABLES u, v, w
DEFINITIONS
  warming = STAGED(10, 20, 50)
  young = 200
  nu = 0.3
  alpha = 1e-3
  lam = young*nu/((1 + nu)*(1 - 2*nu))
  mu = young/(2*(1 + nu))
  th = alpha*warming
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
EQUATIONS
  u: dx(sxx) + dy(sxy) + dz(sxz) = 0
  v: dx(sxy) + dy(syy) + dz(syz) = 0
  w: dx(sxz) + dy(syz) + dz(szz) = 0
EXTRUSION z = 0, 1
BOUNDARIES
  SURFACE 1 VALUE(w) = 0
  REGION 1
    START (0, 0) VALUE(v) = 0 LINE TO (1, 0)
    NATURAL(v) = 0 VALUE(u) = 0 LINE TO (1, 1)
    NATURAL(u) = 0 LINE TO (0, 1)
    VALUE(u) = 0 LINE TO CLOSE
PLOTS
  CONTOUR(sxx) ON x = 0.5 EXPORT(3) FILE 'result_cut.txt' FORMAT 'cut= #1'
  CONTOUR(w) ON y = 0.5
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(sxx, 0.5, 0.5, 0.5) AS 'sxx'
    REPORT VAL(w, 0.3, 0.7, 1) AS 'top'
    REPORT VAL(v, 0.2, 1, 0.4) AS 'side'
    REPORT GLOBALMAX(ABS(syy) + ABS(szz) + ABS(sxy) + ABS(sxz) + ABS(syz)) AS 'other'
END
