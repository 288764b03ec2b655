! Bratu's equation, div(grad(u)) + strength*exp(u) = 0 with u = 0 on the edges of the unit
! square, has steady solutions only for a strength up to about 6.81: there the branch of small
! solutions meets the branch of large ones and both end. At strength 7 there is nothing to
! converge to, the Newton iterations wander without settling, and the run stops with status 1 and
! says that the problem may have no steady solution. Below the turning point the branch is
! followed with STAGES: strength = STAGED(2, 4, 6, 6.8) converges in four to seven steps a stage,
! each stage starting from the last one's solution, to u = 1.32 at the centre.
! expect error "Solver Failed to Converge!"
! expect error "The Newton iterations ran out without settling: the problem may have no steady"
! expect error "step the parameter with STAGES from a value that converges"

TITLE 'Bratu past its turning point'
SELECT regrid = off
VARIABLES u
DEFINITIONS
  strength = 7
EQUATIONS
  u: div(grad(u)) + strength*exp(u) = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u)
END
