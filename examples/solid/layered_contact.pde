! Two slabs stacked in three dimensions with an imperfect contact between them, warmed from the
! bottom, which comes up to temperature 1 over the first 0.1 s; the sides are insulated. A cut
! plane shows the jump at the contact, and values along a vertical line are exported.
! Exact at steady state: the resistances 1, 0.5 (the contact) and 0.5 add up to 2, so the flux is
! 1/2; u = 1 - z/2 below the contact, (2 - z)/4 above it.
! expect low = 0.75 +- 3e-3
! expect below_contact = 0.5 +- 3e-3
! expect above_contact = 0.25 +- 3e-3
! expect high = 0.125 +- 3e-3
! expect flux_top = 0.5 +- 5e-3
! expect along[1] = 0.75 +- 3e-3
! expect along[2] = 0.5 +- 3e-3
! expect along[3] = 0.125 +- 3e-3

TITLE 'Layers with a contact'
COORDINATES cartesian3
SELECT ngrid = 4
VARIABLES u(threshold = 0.01)
DEFINITIONS
  k = 1
  resistance = 0.5
INITIAL VALUES u = 0
EQUATIONS
  u: div(k*grad(u)) = dt(u)
EXTRUSION
  SURFACE 'bottom' z = 0
    LAYER 'lower'
  SURFACE 'middle' z = 1
    LAYER 'upper'
  SURFACE 'top' z = 2
BOUNDARIES
  SURFACE 'bottom' VALUE(u) = URAMP(t, t - 0.1)
  SURFACE 'middle' CONTACT(u) = JUMP(u)/resistance
  SURFACE 'top' VALUE(u) = 0
  REGION 1
    LAYER 'upper' k = 2
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 10
PLOTS
  FOR t = 10
  CONTOUR(u) ON x = 0.4
  ELEVATION(u) FROM (0.3, 0.4, 0.5) TO (0.3, 0.4, 1.5) EXPORT(3) FILE 'result_line.txt' FORMAT 'along= #1'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.3, 0.6, 0.5) AS 'low'
    REPORT VAL(u, 0.3, 0.6, 0.999) AS 'below_contact'
    REPORT VAL(u, 0.3, 0.6, 1.001) AS 'above_contact'
    REPORT VAL(u, 0.3, 0.6, 1.5) AS 'high'
    REPORT SURF_INTEGRAL(-k*dz(u), 'top') AS 'flux_top'
END
