! Two dielectric blocks side by side between two electrodes, x = 0 grounded and x = 2 held at 1;
! the left block has permittivity 1, the right one 3 in the first stage and 9 in the second. The
! interface x = 1 is a wall of the plan, standing through the extrusion, and a cut plane across
! the blocks shows the field. The left block holds no charge, so the flux of D out of its surface
! is 0, while the flux in through one face and out through the other adds up to twice the flux.
! Exact: the two layers are capacitors in series, so the flux (of D_x over the unit cross-section,
! and so its integral over the right block) is 1/(1 + 1/eps2), 3/4 and 9/10;
! the interface is at the flux's potential and the energy is half the flux. The field is linear
! in each block and the elements hold it to rounding.
! expect interface[1] = 0.75 +- 1e-5
! expect interface[2] = 0.9 +- 1e-5
! expect left_mid[2] = 0.45 +- 1e-5
! expect flux[1] = 0.75 +- 1e-5
! expect flux[2] = 0.9 +- 1e-5
! expect enclosed[2] = 0 +- 1e-6
! expect through[2] = 1.8 +- 1e-5
! expect energy[1] = 0.375 +- 1e-5
! expect energy[2] = 0.45 +- 1e-5

TITLE 'Two dielectrics side by side'
COORDINATES cartesian3
SELECT stages = 2
VARIABLES v
DEFINITIONS
  eps = 1
  eps2 = STAGED(3, 9)
  d = -eps*grad(v)
EQUATIONS
  v: div(eps*grad(v)) = 0
EXTRUSION z = 0, 1
BOUNDARIES
  REGION 'left'
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1)
    VALUE(v) = 0 LINE TO CLOSE
  REGION 'right' eps = eps2
    START (1, 0) LINE TO (2, 0)
    VALUE(v) = 1 LINE TO (2, 1)
    NOBC(v) LINE TO (1, 1) TO CLOSE
PLOTS
  CONTOUR(v) ON y = 0.5
  ELEVATION(v, -XCOMP(d)) FROM (0, 0.3, 0.7) TO (2, 0.3, 0.7)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(v, 1, 0.5, 0.5) AS 'interface'
    REPORT VAL(v, 0.5, 0.2, 0.9) AS 'left_mid'
    REPORT -INTEGRAL(XCOMP(d), 'right') AS 'flux'
    REPORT SINTEGRAL(NORMAL(d), 'left') AS 'enclosed'
    REPORT SINTEGRAL(ABS(NORMAL(d)), 'left') AS 'through'
    REPORT INTEGRAL(eps*magnitude(grad(v))^2)/2 AS 'energy'
END
