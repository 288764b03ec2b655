! The script is sound and is solved, but then looks at the solution through EVAL at a point
! outside the domain. EVAL finds no cell there, so the field has no value, and the message says
! where EVAL looked rather than asking for a point.
! expect error "a Field value with no Location Specified"
! expect error "The point (1.5,0.5,0) at which EVAL looks lies outside the domain."

SELECT regrid = off  ngrid = 4
VARIABLES u
DEFINITIONS
  probe = POINT(1.5, 0.5)
EQUATIONS
  u: div(grad(u)) + 1 = 0
BOUNDARIES
  REGION 1 START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  SUMMARY
    REPORT EVAL(u, probe)
END
