! Bratu's equation, div(grad(u)) + strength*exp(u) = 0 with u = 0 on the edges of the unit
! square, has no steady solution above a strength of about 6.81. At 10000 the Newton steps drive
! u so high that EXP of it overflows in the second, and the run stops with status 1: the message
! says that the iterations grew without bound and that the problem may have no steady solution
! (bratu_past_its_turning_point.pde is the same problem just past its turning point).
! expect error "Argument of EXP is too large"
! expect error "The Newton iterations grew until EXP overflowed: the problem may have no steady"
! expect error "step the parameter with STAGES from a value that converges"

TITLE 'Bratu far past its turning point'
SELECT ngrid = 6  regrid = off
VARIABLES u
DEFINITIONS
  strength = 1e4
EQUATIONS
  u: div(grad(u)) + strength*exp(u) = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u)
END
