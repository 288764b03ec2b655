! An electrostatic membrane over a ground plate, its deflection w towards the plate measured in
! units of the gap: w'' + lam/(1 - w)^2 = 0, clamped at both ends (w = 0). The pull grows as the
! gap closes, and past a voltage the membrane can no longer hold: the branch of solutions folds
! back at lam = 1.4000165, where the middle has come 0.388348 of the way to the plate. The
! voltage is raised in stages, each starting from the last one's solution. Past the fold there is
! no steady shape: the membrane snaps onto the plate. At lam = 1.41 the Newton iterations wander
! and the run stops with "Solver Failed to Converge!"; at lam = 1.45 they come to rest on a shape
! that passes through the plate, w = 1.64 in the middle, since the pull, infinite at w = 1, is
! finite at the rule points on either side. That is no solution: the run says that the divisor
! 1 - w takes both signs, and ends with status 1.
! Exact, below the fold: with a the middle's deflection, lam = 4 (integral from 0 to a of
! dw/sqrt(2 (1/(1 - a) - 1/(1 - w))))^2, so a = 0.0705745, 0.1699834, 0.2753325, 0.3516150 and
! 0.3765388 for lam = 0.5, 1, 1.3, 1.39 and 1.399.
! expect middle[1] = 0.0705745 +- 1e-5
! expect middle[2] = 0.1699834 +- 1e-5
! expect middle[3] = 0.2753325 +- 2e-5
! expect middle[4] = 0.3516150 +- 5e-5
! expect middle[5] = 0.3765388 +- 2e-4
! expect largest[5] = 0.3765388 +- 2e-4
! expect error "The equations divide by an expression that takes both signs in region 1"
! expect error "the solution passes a value at which they are infinite"

TITLE 'Membrane pulled in'
COORDINATES cartesian1
VARIABLES w
DEFINITIONS
  lam = STAGED(0.5, 1, 1.3, 1.39, 1.399, 1.45)
EQUATIONS
  w: dxx(w) + lam/(1 - w)^2 = 0
BOUNDARIES
  REGION 1
    START (0) POINT VALUE(w) = 0 LINE TO (1) POINT VALUE(w) = 0
PLOTS
  ELEVATION(w) FROM (0) TO (1)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(w, 0.5) AS 'middle'
    REPORT GLOBALMAX(w) AS 'largest'
END
