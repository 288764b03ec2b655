! Elevations: along straight paths, along the boundary and across regions, written as EPS files.
! Exact: u = x^2 + y^2 on the square -1 < x, y < 1; along its rim u integrates to 32/3.
! expect rim = 10.6666667 +- 1e-4
! expect diagonal = 2 +- 1e-4

TITLE 'Plots along paths'
SELECT regrid = off  ngrid = 12
VARIABLES u
DEFINITIONS
  k = 1
  mark = 0
  exact = x^2 + y^2
EQUATIONS
  u: div(k*grad(u)) - 4 = 0
BOUNDARIES
  REGION 1
    START 'rim' (-1, -1) VALUE(u) = exact
    LINE TO (1, -1) TO (1, 1) TO (-1, 1) TO CLOSE
  REGION 2 'insert'
    mark = 1
    START (-0.3, -0.3) LINE TO (0.6, -0.3) TO (0.6, 0.6) TO (-0.3, 0.6) TO CLOSE
PLOTS
  ELEVATION(u, exact) FROM (-1, -1) TO (1, 1) EPS
  ELEVATION(u, (1 + mark)*dx(u)) FROM (-1.5, 0.2) TO (1.5, 0.2) EPS
  ELEVATION(u) ON 'rim' EPS
  ELEVATION(u) ON 'rim' ON REGION 1 EPS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT LINE_INTEGRAL(u, 'rim') AS 'rim'
    REPORT VAL(u, 1, 1) AS 'diagonal'
END
