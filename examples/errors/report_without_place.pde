! A report of a field that names no point has no value: the run says how to give one.
! expect error "a Field value with no Location Specified"
! expect error "give the point, as VAL(u, x, y), or take an integral, as INTEGRAL(u)."

TITLE 'Report without a place'
SELECT regrid = off  ngrid = 4
VARIABLES u
EQUATIONS
  u: div(grad(u)) + 1 = 0
BOUNDARIES
  REGION 1 START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  SUMMARY
    REPORT MAGNITUDE(grad(u)) AS 'steepest'
END
