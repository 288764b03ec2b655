! Slow viscous flow along the gap between two coaxial porous tubes, drawn in the (r, z) plane with
! the axis of revolution along z. A pressure drop of 16 over the length 2 drives the flow along
! the gap, and fluid seeps across it from the inner tube to the outer one. The pressure is found by
! the penalty method, as in a plane channel; in the cylinder the radial momentum equation has the
! extra term -ur/r^2, and div(ur, uz) takes the metric, (1/r) d(r ur)/dr + duz/dz.
! Exact (Stokes flow, the two parts added): ur = 0.1/r, and along the gap
! uz = G/(4 mu) (R^2 - r^2 + (R^2 - a^2) ln(r/R)/ln(R/a)) with G = 8, a = 0.25, R = 0.5; the
! pressure falls linearly; the flow rate is pi G/(8 mu) (R^4 - a^4 - (R^2 - a^2)^2/ln(R/a)), and
! the outer wall holds back 2 pi R len mu duz/dr(R) of the push.
! expect middle = 0.0620351 +- 1e-4
! expect radial = 0.3333333 +- 5e-4
! expect pressure = 12 +- 0.01
! expect flow_rate = 0.0247369 +- 5e-5
! expect outer_drag = -5.767830 +- 0.01
! expect divergence = 0 +- 2e-3

TITLE 'Flow along a porous annulus'
COORDINATES ycylinder('r', 'z')
VARIABLES ur, uz, p
DEFINITIONS
  mu = 1
  inner = 0.25
  outer = 0.5
  len = 2
  p_in = 16
  seep = 0.1       ! the radial flow per radian and unit length
  penalty = 1e4*mu
  G = p_in/len
  exact_uz = G/(4*mu)*(outer^2 - r^2 + (outer^2 - inner^2)*ln(r/outer)/ln(outer/inner))
EQUATIONS
  ur: mu*(div(grad(ur)) - ur/r^2) - dr(p) = 0
  uz: mu*div(grad(uz)) - dz(p) = 0
  p: div(grad(p)) = penalty*div(ur, uz)
BOUNDARIES
  REGION 'gap'
    START (inner, 0)
    VALUE(ur) = seep/r VALUE(p) = p_in LINE TO (outer, 0)
    VALUE(uz) = 0 NOBC(p) LABEL 'outer_wall' LINE TO (outer, len) ENDLABEL 'outer_wall'
    NOBC(uz) VALUE(p) = 0 LINE TO (inner, len)
    VALUE(uz) = 0 NOBC(p) LINE TO CLOSE
PLOTS
  CONTOUR(uz)
  VECTOR(ur, uz)
  ELEVATION(uz, exact_uz) FROM (inner, 1) TO (outer, 1)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(uz, 0.35, 1) AS 'middle'
    REPORT VAL(ur, 0.3, 0.7) AS 'radial'
    REPORT VAL(p, 0.4, 0.5) AS 'pressure'
    REPORT INTEGRAL(uz)/len AS 'flow_rate'
    REPORT SURF_INTEGRAL(mu*dr(uz), 'outer_wall') AS 'outer_drag'
    REPORT INTEGRAL(abs(div(ur, uz))) AS 'divergence'
END
