! A thick-walled cylinder, 1 < r < 2, under an internal pressure p = 1, drawn in the (r, z) plane
! with the axis along y; its ends slide between two rigid walls, so it is in plane strain. The
! equations of axisymmetric elasticity are written out: div includes the metric, and the hoop
! stress enters the radial equation as -stt/r. On the bore the outward normal is -r, so the
! traction p on the wall is LOAD(u) = -srr = p.
! Exact (Lame): u = (1 + nu)/E ((1 - 2 nu) A r + B/r), with A = p a^2/(b^2 - a^2) = 1/3 and
! B = p a^2 b^2/(b^2 - a^2) = 4/3; the stresses are srr = A - B/r^2, stt = A + B/r^2 and
! szz = 2 nu A, and w = 0. Cubic elements hold u to rounding.
! The axial displacement w is zero but for the solver's noise from the first solve on. Measured
! against that noise its errors never become small, so it is given a THRESHOLD, a displacement
! far below any that matters here.
! expect bore = 0.009533333 +- 1e-7
! expect middle = 0.007077778 +- 1e-7
! expect rim = 0.006066667 +- 1e-7
! expect hoop_at_bore = 1.666667 +- 1e-4
! expect radial_middle = -0.2592593 +- 1e-5
! expect axial = 0.2 +- 1e-5
! expect volume = 9.424778 +- 1e-5

TITLE 'Thick cylinder under pressure'
COORDINATES ycylinder('r', 'z')
VARIABLES u, w(THRESHOLD = 1e-6)
DEFINITIONS
  young = 200
  nu = 0.3
  p = 1
  lam = young*nu/((1 + nu)*(1 - 2*nu))
  mu = young/(2*(1 + nu))
  err = dr(u)
  ett = u/r
  ezz = dz(w)
  erz = (dz(u) + dr(w))/2
  srr = lam*(err + ett + ezz) + 2*mu*err
  stt = lam*(err + ett + ezz) + 2*mu*ett
  szz = lam*(err + ett + ezz) + 2*mu*ezz
  srz = 2*mu*erz
EQUATIONS
  u: div(srr, srz) - stt/r = 0
  w: div(srz, szz) = 0
BOUNDARIES
  REGION 1
    START (1, 0) VALUE(w) = 0 LOAD(u) = 0
    LINE TO (2, 0)
    LOAD(u) = 0 LOAD(w) = 0
    LINE TO (2, 1)
    VALUE(w) = 0 LOAD(u) = 0
    LINE TO (1, 1)
    LOAD(u) = p LOAD(w) = 0
    LINE TO CLOSE
PLOTS
  CONTOUR(u)
  ELEVATION(srr, stt, szz) FROM (1, 0.5) TO (2, 0.5)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 1, 0.5) AS 'bore'
    REPORT VAL(u, 1.5, 0.5) AS 'middle'
    REPORT VAL(u, 2, 0.5) AS 'rim'
    REPORT VAL(stt, 1, 0.5) AS 'hoop_at_bore'
    REPORT VAL(srr, 1.5, 0.5) AS 'radial_middle'
    REPORT VAL(szz, 1.5, 0.5) AS 'axial'
    REPORT INTEGRAL(1) AS 'volume'
END
