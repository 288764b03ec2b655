! A pipe drawn in the (r, z) plane, its bore radius called R; names ignore case, so R is the
! coordinate r, and the message says so.
! expect error "Name has already been defined"
! expect error "R is a coordinate of this problem, and names ignore case: give it another name, such as R0."
! expect error "Line 11 Col 3"

TITLE 'Bore radius named R'
COORDINATES ycylinder
VARIABLES temp
DEFINITIONS
  R = 0.5  k = 16
EQUATIONS
  temp: div(k*grad(temp)) = 0
BOUNDARIES
  REGION 1
    START (R, 0) LINE TO (1, 0) TO (1, 1) TO (R, 1) TO CLOSE
END
