! A TIME range written the wrong way round: the run stops before it starts and says why.
! expect error "The TIME range ends at 0.1, before it starts at 1."

TITLE 'Cooling backwards'
VARIABLES u
INITIAL VALUES u = sin(pi*x)*sin(pi*y)
EQUATIONS
  u: dt(u) = div(grad(u))
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 1 TO 0.1
PLOTS
  FOR t = 0.5
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.5) AS 'centre'
END
