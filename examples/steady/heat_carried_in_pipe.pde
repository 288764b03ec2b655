! Slow viscous flow along a pipe of radius 1, drawn in the (r, z) plane with the axis along z,
! carries heat from its wall, which warms by one unit for each unit of length. The pressure is found
! by the penalty method; the heat is carried by the computed speeds.
! Exact (Poiseuille flow, and the temperature that moves with it once the profile has formed):
! uz = G (1 - r^2)/(4 mu) with G = 4, so 1 on the axis and 0.75 at r = 0.5; ur = 0; the flow rate
! pi/2; temp = z + (r^2/4 - r^4/16)/kappa with kappa = 0.1, so 2 on the axis and 2.5859375 at
! r = 0.5 halfway along, 3.6538086 at (0.25, 3.5); the wall passes kappa dT/dr 2 pi r per unit of
! length, 2 pi over the length 4, just what the flow carries away.
! expect centre_speed = 1 +- 1e-4
! expect speed = 0.75 +- 1e-4
! expect flow_rate = 1.570796 +- 1e-4
! expect centre_temp = 2 +- 2e-4
! expect temp = 2.5859375 +- 2e-4
! expect temp_outlet = 3.6538086 +- 2e-4
! expect heat_in = 6.283185 +- 5e-3
! expect worst = 0 +- 5e-4

TITLE 'Heat carried along a pipe'
COORDINATES ycylinder('r', 'z')
VARIABLES ur, uz, p, temp
DEFINITIONS
  mu = 1
  len = 4
  p_in = 16
  kappa = 0.1
  rise = 1          ! the temperature gain per unit length
  penalty = 1e4*mu
  exact_uz = p_in/len/(4*mu)*(1 - r^2)
  exact_temp = rise*z + rise/kappa*(r^2/4 - r^4/16)
EQUATIONS
  ur: mu*(div(grad(ur)) - ur/r^2) - dr(p) = 0
  uz: mu*div(grad(uz)) - dz(p) = 0
  p: div(grad(p)) = penalty*div(ur, uz)
  temp: kappa*div(grad(temp)) = ur*dr(temp) + uz*dz(temp)
BOUNDARIES
  REGION 'pipe'
    START (0, 0)
    VALUE(ur) = 0 VALUE(p) = p_in VALUE(temp) = exact_temp LINE TO (1, 0)
    VALUE(uz) = 0 NOBC(p) LABEL 'wall' LINE TO (1, len) ENDLABEL 'wall'
    NOBC(uz) VALUE(p) = 0 NATURAL(temp) = kappa*rise LINE TO (0, len)
    NATURAL(uz) = 0 NATURAL(p) = 0 NATURAL(temp) = 0 LINE TO CLOSE
PLOTS
  CONTOUR(temp)
  CONTOUR(uz)
  ELEVATION(temp, exact_temp) FROM (0, 2) TO (1, 2)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(uz, 0, 2) AS 'centre_speed'
    REPORT VAL(uz, 0.5, 1) AS 'speed'
    REPORT VAL(temp, 0, 2) AS 'centre_temp'
    REPORT VAL(temp, 0.5, 2) AS 'temp'
    REPORT VAL(temp, 0.25, 3.5) AS 'temp_outlet'
    REPORT INTEGRAL(uz)/len AS 'flow_rate'
    REPORT SURF_INTEGRAL(kappa*dr(temp), 'wall') AS 'heat_in'
    REPORT GLOBALMAX(ABS(temp - exact_temp)) AS 'worst'
END
