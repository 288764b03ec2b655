! Steady flow along the gap between two coaxial tubes, driven by a pressure gradient G, drawn in
! the (r, z) plane with the axis of revolution along z. Integrals include the factor 2 pi r.
! Exact: w = G/(4 mu) (R^2 - r^2 + (R^2 - a^2) ln(r/R)/ln(R/a)), the flow rate
! pi G/(8 mu) (R^4 - a^4 - (R^2 - a^2)^2/ln(R/a)); the walls hold back the whole push of the
! pressure, G pi (R^2 - a^2) for each unit of length.
! expect middle = 0.1262219 +- 3e-4
! expect near_inner = 0.0872758 +- 3e-4
! expect flow_rate = 0.1978953 +- 5e-4
! expect wall_drag = -9.424778 +- 0.02

TITLE 'Annular pipe'
COORDINATES ycylinder('r', 'z')
VARIABLES w
DEFINITIONS
  G = 4
  mu = 1
  len = 2
EQUATIONS
  w: mu*div(grad(w)) + G = 0
BOUNDARIES
  REGION 1
    START 'gap' (0.5, 0) LINE TO (1, 0)
    VALUE(w) = 0 LINE TO (1, len)
    NATURAL(w) = 0 LINE TO (0.5, len)
    VALUE(w) = 0 LINE TO CLOSE
PLOTS
  CONTOUR(w)
  ELEVATION(w) FROM (0.5, 1) TO (1, 1)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(w, 0.75, 1) AS 'middle'
    REPORT VAL(w, 0.6, 0.3) AS 'near_inner'
    REPORT INTEGRAL(w)/len AS 'flow_rate'
    REPORT 2*pi*LINE_INTEGRAL(r*mu*NORMAL(grad(w)), 'gap')/len AS 'wall_drag'
END
