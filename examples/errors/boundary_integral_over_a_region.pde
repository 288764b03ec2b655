! The heat that leaves a plate through its walls, asked for by the name of the region: a
! boundary integral runs along a path, and a region's boundary is no path of its own, so the run
! stops at the name and says how to name the path instead (START 'rim' (0, 0) here, then
! BINTEGRAL(NORMAL(-grad(u)), 'rim'), which gives the 1 unit of heat made inside).
! expect error "plate Does not Label a BOUNDARY"
! expect error "It names a region, and the boundary of a region is no path of its own"

TITLE 'Boundary integral over a region'
VARIABLES u
EQUATIONS
  u: div(grad(u)) + 1 = 0
BOUNDARIES
  REGION 'plate'
    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT BINTEGRAL(NORMAL(-grad(u)), 'plate') AS 'heat_out'
END
