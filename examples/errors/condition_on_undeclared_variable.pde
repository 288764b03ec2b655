! A boundary condition for a variable that the script never declares (the variable is u, the
! condition names v): the message stands at the name and says that nothing above declares it.
! expect error "Line 12 Col 54"
! expect error "The name of a VARIABLE is required"
! expect error "V is not declared above: the VARIABLES section names the variables before they are used."

VARIABLES u
EQUATIONS
  u: div(grad(u)) + 1 = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) NATURAL(v) = 1 LINE TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u)
END
