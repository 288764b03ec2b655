! A section head with a letter missing is read as a name, as though it began an equation, and the
! grammar stops at the word after it; the message names the head that was meant.
! expect error "Line 10 Col 3"
! expect error "BOUNDRIES on line 9 is no section name: did you mean BOUNDARIES?"

VARIABLES u
EQUATIONS
  u: div(grad(u)) + 1 = 0
BOUNDRIES
  REGION 1
    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u)
END
