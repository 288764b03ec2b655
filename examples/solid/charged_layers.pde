! A capacitor filled with two dielectrics, permittivity 1 below and 3 above, with a sheet of
! surface charge 2 on the surface between them; the lower plate is grounded and the upper one is
! held at 1. A NATURAL condition on an inner surface is a source on it.
! Exact: phi = a z below and a + (1 - a)(z - 1) above, where the jump of the flux
! 3 (a - 1) + a = 2 gives a = 5/4; the charge on the ground plate is -5/4 and the flux out
! through the upper plate 3/4.
! expect sheet_potential = 1.25 +- 1e-6
! expect low = 0.625 +- 1e-6
! expect high = 1.125 +- 1e-6
! expect ground_charge = -1.25 +- 1e-5
! expect plate_flux = 0.75 +- 1e-5

TITLE 'Capacitor with a charged sheet'
COORDINATES cartesian3
VARIABLES phi
DEFINITIONS
  eps = 1
  sigma = 2
EQUATIONS
  phi: div(eps*grad(phi)) = 0
EXTRUSION
  SURFACE 'ground' z = 0
  LAYER 'lower'
  SURFACE 'sheet' z = 1
  LAYER 'upper'
  SURFACE 'plate' z = 2
BOUNDARIES
  SURFACE 'ground' VALUE(phi) = 0
  SURFACE 'sheet' NATURAL(phi) = sigma
  SURFACE 'plate' VALUE(phi) = 1
  REGION 1
    LAYER 'upper' eps = 3
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(phi) ON x = 0.5
  ELEVATION(phi) FROM (0.5, 0.5, 0) TO (0.5, 0.5, 2)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(phi, 0.3, 0.6, 1) AS 'sheet_potential'
    REPORT VAL(phi, 0.3, 0.6, 0.5) AS 'low'
    REPORT VAL(phi, 0.3, 0.6, 1.5) AS 'high'
    REPORT SURF_INTEGRAL(-eps*dz(phi), 'ground') AS 'ground_charge'
    REPORT SURF_INTEGRAL(-eps*dz(phi), 'plate') AS 'plate_flux'
END
