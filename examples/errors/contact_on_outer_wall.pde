! A contact resistance written on the outer wall of a single plate, as though the air beyond it
! were a second region; JUMP has no other side there, and the message says so.
! expect error "Can't find JUMP Neighbor"
! expect error "This boundary has a region on one side only: JUMP, and so CONTACT, stand on a boundary between two regions."

TITLE 'Contact on an outer wall'
VARIABLES u
EQUATIONS
  u: div(grad(u)) + 1 = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1)
    CONTACT(u) = JUMP(u)/0.5 LINE TO CLOSE
PLOTS
  CONTOUR(u)
END
