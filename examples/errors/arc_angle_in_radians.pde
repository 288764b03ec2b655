! A disc drawn with its arc turned by 2*PI, as an angle is written elsewhere in a script; an arc's
! ANGLE counts degrees, so the slip is named at the angle, with what to write.
! expect error "An ARC ANGLE counts degrees: 6.28319 turns the arc by 6.28319 degrees, not 360."
! expect error "Write ANGLE = 360, or put RADIANS after the angle."

TITLE 'Disc with its angle in radians'
VARIABLES u
EQUATIONS
  u: div(grad(u)) + 1 = 0
BOUNDARIES
  REGION 1
    START (1, 0) VALUE(u) = 0
    ARC (CENTER = 0, 0) ANGLE = 2*PI
PLOTS
  CONTOUR(u)
END
