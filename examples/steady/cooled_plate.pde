! A plate heated evenly, insulated at its edges and cooled through three round channels that a
! REPEAT draws, each with the conditions of one named set; the plate's material is taken from a list.
! Exact: at steady state the channels carry off all the heat, q times the area 4 - 3 pi 0.2^2,
! and by symmetry the two outer channels carry the same share.
! expect area = 3.623009 +- 1e-4
! expect heat_out = 3.623009 +- 5e-3
! expect left_minus_right = 0 +- 2e-3

TITLE 'Cooled plate'
VARIABLES u
DEFINITIONS
  q = 1
  k = 1
MATERIALS
  'aluminium': k = 200
  'steel': k = 45
BOUNDARY CONDITIONS
  'coolant': VALUE(u) = 20
EQUATIONS
  u: div(k*grad(u)) + q = 0
BOUNDARIES
  REGION 'plate' USE MATERIAL 'steel'
    START (0, 0) LINE TO (2, 0) TO (2, 2) TO (0, 2) TO CLOSE
  REPEAT i = 1 TO 3
    EXCLUDE
      START 'channel' + $i (0.5*i + 0.2, 1) USE BC 'coolant'
      ARC (CENTER = 0.5*i, 1) ANGLE = 360
  ENDREPEAT
PLOTS
  CONTOUR(u)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT INTEGRAL(1) AS 'area'
    REPORT -LINE_INTEGRAL(k*NORMAL(grad(u)), 'channel1') - LINE_INTEGRAL(k*NORMAL(grad(u)), 'channel2')
      - LINE_INTEGRAL(k*NORMAL(grad(u)), 'channel3') AS 'heat_out'
    REPORT LINE_INTEGRAL(k*NORMAL(grad(u)), 'channel1') - LINE_INTEGRAL(k*NORMAL(grad(u)), 'channel3')
      AS 'left_minus_right'
END
