! A flat roof slab 0.1 thick heated evenly inside at q = 5e4 W/m3 on an insulated floor, whose top
! radiates to a sky at 250 K: a condition in the fourth power of the temperature on a surface of
! the extrusion, solved from zero without initial values.
! Exact: all the heat q H leaves through the roof, so roof^4 = Tsky^4 + q H/(emis sigma), and the
! floor is q H^2/(2 k) = 125 warmer.
! expect roof = 564.96779 +- 1e-3
! expect floor = 689.96779 +- 1e-3
! expect radiated = 5000 +- 0.01

TITLE 'Radiating roof'
COORDINATES cartesian3
VARIABLES temp(threshold = 1)
DEFINITIONS
  k = 2  q = 5e4  H = 0.1
  sigma = 5.670374e-8  emis = 0.9  Tsky = 250
EQUATIONS
  temp: div(k*grad(temp)) + q = 0
EXTRUSION
  SURFACE 'floor' z = 0
  SURFACE 'roof' z = H
BOUNDARIES
  SURFACE 'roof' NATURAL(temp) = -emis*sigma*(temp^4 - Tsky^4)
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(temp) ON x = 0.5
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(temp, 0.3, 0.6, H) AS 'roof'
    REPORT VAL(temp, 0.7, 0.2, 0) AS 'floor'
    REPORT SURF_INTEGRAL(emis*sigma*(temp^4 - Tsky^4), 'roof') AS 'radiated'
END
