! Finds the heater power that brings the centre of a square plate with cold edges to 1.
! Exact: the plate's temperature is power times the torsion function of the unit square, which is
! 0.07367135 at the centre (summed from its double sine series), so power = 13.573797.
! The search ends when its objective values agree to within ERRLIM/10000, 2e-7, so the centre
! ends within about 4.5e-4 of 1 and the power within 6e-3 of the answer. The reports are those
! of the power found: the centre divided by the power is the plate's own number (times 1000).
! expect power = 13.573797 +- 6e-3
! expect centre = 1 +- 4.5e-4
! expect ratio = 73.67135 +- 2e-4

TITLE 'Heater for a centre at 1'
VARIABLES u
DEFINITIONS power = 5
EQUATIONS
  u: div(grad(u)) + power = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
MINIMIZE (VAL(u, 0.5, 0.5) - 1)^2 VERSUS power(1, 30)
PLOTS
  CONTOUR(u) PAINTED
  SUMMARY EXPORT FILE 'result.txt'
    REPORT power AS 'power'
    REPORT VAL(u, 0.5, 0.5) AS 'centre'
    REPORT 1000*VAL(u, 0.5, 0.5)/power AS 'ratio'
END
