! Two blocks joined through a contact of unknown resistance, the left one held at 10 and the right
! one at 0; thermometers in the middle of each read 7.5 and 1.25. MINIMIZE finds the resistance
! that gives both readings.
! Exact: the conductances 1, 1/R and 2 in series carry the flux 10/(1 + R + 0.5); the readings
! 10 - flux/2 = 7.5 and flux/4 = 1.25 both give the flux 5, so R = 0.5.
! expect resistance = 0.5 +- 2e-3
! expect hot_reading = 7.5 +- 2e-3
! expect cold_reading = 1.25 +- 2e-3

TITLE 'Contact resistance from two readings'
VARIABLES u
DEFINITIONS
  k = 1
  resistance = 0.1
EQUATIONS
  u: div(k*grad(u)) = 0
BOUNDARIES
  REGION 'hot'
    START (0, 0) LINE TO (1, 0)
    CONTACT(u) = JUMP(u)/resistance LINE TO (1, 1)
    NOBC(u) LINE TO (0, 1)
    VALUE(u) = 10 LINE TO CLOSE
  REGION 'cold' k = 2
    START (2, 1) LINE TO (1, 1) TO (1, 0) TO (2, 0)
    VALUE(u) = 0 LINE TO CLOSE
MINIMIZE (VAL(u, 0.5, 0.5) - 7.5)^2 + (VAL(u, 1.5, 0.5) - 1.25)^2
  VERSUS resistance(0.01, 2)
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT resistance AS 'resistance'
    REPORT VAL(u, 0.5, 0.5) AS 'hot_reading'
    REPORT VAL(u, 1.5, 0.5) AS 'cold_reading'
END
