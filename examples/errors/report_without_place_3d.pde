! A report of a field that names no point has no value; in three dimensions the point that the run
! suggests has three coordinates, as a point there must.
! expect error "a Field value with no Location Specified"
! expect error "give the point, as VAL(u, x, y, z), or take an integral, as INTEGRAL(u)."

TITLE 'Report without a place, in a block'
COORDINATES cartesian3
SELECT regrid = off  ngrid = 3
VARIABLES u
EQUATIONS
  u: div(grad(u)) + 1 = 0
EXTRUSION z = 0, 1
BOUNDARIES
  REGION 1 START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  SUMMARY
    REPORT u AS 'centre'
END
