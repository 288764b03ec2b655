! A square plate, simply supported along its edges, bends under an even load q = 1 (its stiffness D
! is 1). The plate equation D del2(del2(w)) = q splits into two Poisson problems, since both w and
! its Laplacian m vanish on a simply supported edge: del2(m) = q, then del2(w) = m. THEN solves
! the second with the first already known, and FINALLY solves a last equation once at the end,
! on the final mesh: here del2(e) = del2(w) - m + q, whose weak form makes e equal to m when w and
! m are the final fields, since both sides are integrated by parts alike.
! Exact (the double sine series of the load): w = 0.004062353 at the centre and 0.002938178 at
! (0.25, 0.5); the volume under the plate is 0.001702511; m = -0.07367 at the centre.
! expect centre = 0.004062353 +- 2e-6
! expect quarter = 0.002938178 +- 2e-6
! expect volume = 0.001702511 +- 1e-6
! expect curvature = -0.07367 +- 1e-4
! expect last = -0.07367 +- 1e-4
! expect check = 0 +- 1e-6

TITLE 'Simply supported plate'
VARIABLES m, w, e
DEFINITIONS
  q = 1
EQUATIONS
  m: del2(m) = q
THEN
  w: del2(w) = m
FINALLY
  e: del2(e) = del2(w) - m + q
BOUNDARIES
  REGION 'plate'
    START (0, 0) VALUE(m) = 0 VALUE(w) = 0 VALUE(e) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(w) PAINTED
  ELEVATION(w, m) FROM (0, 0.5) TO (1, 0.5)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(w, 0.5, 0.5) AS 'centre'
    REPORT VAL(w, 0.25, 0.5) AS 'quarter'
    REPORT INTEGRAL(w) AS 'volume'
    REPORT VAL(m, 0.5, 0.5) AS 'curvature'
    REPORT VAL(e, 0.5, 0.5) AS 'last'
    REPORT GLOBALMAX(abs(e - m)) AS 'check'
END
