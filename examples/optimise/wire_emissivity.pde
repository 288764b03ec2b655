! A wire of radius 1 cm heated evenly by a current, losing its heat by radiation to surroundings at
! 300 K. What emissivity keeps its surface at 420 K? The search starts at 0.5 with a scale of 0.5
! and is bounded to 0.1 to 1: a negative trial emissivity would make the radiation a source, and
! the wire would have no steady state.
! Exact: all the heat q R/2 per unit of surface leaves by radiation, so
! emis = q R/(2 sigma (420^4 - 300^4)) = 0.7661968, and the centre is q R^2/(4 k) = 0.25 warmer.
! expect emissivity = 0.7661968 +- 3e-5
! expect surface = 420 +- 5e-3
! expect centre = 420.25 +- 5e-3
! expect radiated = 62.831853 +- 1e-4

TITLE 'Emissivity of a heated wire'
VARIABLES temp(threshold = 1)
DEFINITIONS
  R = 0.01  k = 20  q = 2e5
  sigma = 5.670374e-8  Tair = 300
  emis = 0.3
EQUATIONS
  temp: div(k*grad(temp)) + q = 0
BOUNDARIES
  REGION 1
    START (R, 0) NATURAL(temp) = -emis*sigma*(temp^4 - Tair^4)
    ARC (CENTER = 0, 0) ANGLE = 360
MINIMIZE (VAL(temp, R, 0) - 420)^2 VERSUS emis(0.5, 0.5, 0.1, 1)
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT emis AS 'emissivity'
    REPORT VAL(temp, R, 0) AS 'surface'
    REPORT VAL(temp, 0, 0) AS 'centre'
    REPORT LINE_INTEGRAL(emis*sigma*(temp^4 - Tair^4)) AS 'radiated'
END
