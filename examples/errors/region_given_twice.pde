! A plate with two inserts, both meant to be 'insert': written as two regions of one name, the
! second would be left out of every integral and plot that names it. The message says how to
! draw one region in two pieces.
! expect error "Region 'insert' is given twice"
! expect error "one REGION with a START path for each piece"
! expect error "Line 14 Col 10"

VARIABLES u
EQUATIONS
  u: div(grad(u)) + 1 = 0
BOUNDARIES
  REGION 'plate' START (0, 0) VALUE(u) = 0 LINE TO (3, 0) TO (3, 1) TO (0, 1) TO CLOSE
  REGION 'insert' START (0.5, 0.25) LINE TO (1, 0.25) TO (1, 0.75) TO (0.5, 0.75) TO CLOSE
  REGION 'insert' START (2, 0.25) LINE TO (2.5, 0.25) TO (2.5, 0.75) TO (2, 0.75) TO CLOSE
END
