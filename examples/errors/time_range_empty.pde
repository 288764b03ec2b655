! A TIME range that ends where it starts holds no time: the run is refused at the end it names,
! where it used to step past that end and report success.
! expect error "The TIME range ends at 0, where it starts."

TITLE 'Cooling for no time'
VARIABLES u
INITIAL VALUES u = sin(pi*x)*sin(pi*y)
EQUATIONS
  u: dt(u) = div(grad(u))
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME FROM 0 TO 0
PLOTS
  FOR t = 0.5
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.5) AS 'centre'
END
