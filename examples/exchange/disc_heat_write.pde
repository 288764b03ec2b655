! A disc of radius 1 heated evenly inside, its rim held at zero: div(grad(temp)) + 4 = 0.
! Exact: temp = 1 - r^2. The temperature is written to a transfer file, from which
! disc_stress_read.pde takes the load of its thermal stresses.
! expect centre = 1 +- 1e-3
! expect halfway = 0.75 +- 1e-3
TITLE 'Heated disc'
VARIABLES temp
EQUATIONS
  temp: div(grad(temp)) + 4 = 0
BOUNDARIES
  REGION 'disc'
    START (1, 0) VALUE(temp) = 0 ARC (CENTER = 0, 0) ANGLE = 360
PLOTS
  CONTOUR(temp)
  TRANSFER(temp) FILE 'disc_temp.xfr'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(temp, 0, 0) AS 'centre'
    REPORT VAL(temp, 0.3, 0.4) AS 'halfway'
END
