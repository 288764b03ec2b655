! An electrostatic membrane over a ground plate, its deflection w towards the plate measured in
! units of the gap: w'' + lam/(1 - w)^2 = 0, clamped at both ends (w = 0). The pull grows as the
! gap closes, and past a voltage the membrane can no longer hold: the branch of solutions folds
! back at lam = 1.4000165, where the middle has come 0.388348 of the way to the plate. The
! voltage is raised in stages, each starting from the last one's solution; at lam = 1.41 there is
! no steady shape (the membrane snaps onto the plate), the Newton iterations wander, and the run
! stops with status 1. Its pull is infinite at w = 1 but finite on either side, so further past
! the fold the iterations may come to rest on a shape that passes through the plate between two
! rule points: at lam = 1.45 the run ends with status 0 and w = 1.64 in the middle, which is no
! solution. REPORT GLOBALMAX(w) tells such a shape (above 1).
! Exact, below the fold: with a the middle's deflection, lam = 4 (integral from 0 to a of
! dw/sqrt(2 (1/(1 - a) - 1/(1 - w))))^2, so a = 0.0705745, 0.1699834, 0.2753325, 0.3516150 and
! 0.3765388 for lam = 0.5, 1, 1.3, 1.39 and 1.399.
! expect middle[1] = 0.0705745 +- 1e-5
! expect middle[2] = 0.1699834 +- 1e-5
! expect middle[3] = 0.2753325 +- 2e-5
! expect middle[4] = 0.3516150 +- 5e-5
! expect middle[5] = 0.3765388 +- 2e-4
! expect largest[5] = 0.3765388 +- 2e-4
! expect error "Solver Failed to Converge!"

TITLE 'Membrane pulled in'
COORDINATES cartesian1
VARIABLES w
DEFINITIONS
  lam = STAGED(0.5, 1, 1.3, 1.39, 1.399, 1.41)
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
