! The length of a straight cooling fin that sheds the most heat for a given amount of metal: its
! profile area, thickness times length, is fixed at 0.5, so a longer fin is thinner. Along the fin
! k thick u'' = 2 h u, the base held at u = 1 and the tip insulated; conductivity k = 1 and
! film coefficient h = 1. Each trial length is a new domain, meshed anew (STAGEGRID).
! Exact: the heat is k thick m tanh(m L) with m^2 = 2h/(k thick) = 4L, which for a fixed area is
! greatest where 6 mL = sinh(2 mL), at mL = 1.419223: L = (mL/2)^(2/3) = 0.7955738, thick =
! 0.6284774, and the heat 0.9971829. The optimum is flat, so the length is found less closely than
! the heat: within 3e-4 where the heat is met to 1e-7.
! expect length = 0.7955738 +- 1.5e-3
! expect heat = 0.9971829 +- 1e-5
! expect thickness = 0.6284774 +- 1.5e-3

TITLE 'Fin length for the most heat'
COORDINATES cartesian1
SELECT stagegrid
VARIABLES u
DEFINITIONS
  k = 1
  h = 1
  area = 0.5
  len = 1
  thick = area/len
  heat = -k*thick*VAL(dx(u), 0)
EQUATIONS
  u: k*thick*dxx(u) - 2*h*u = 0
BOUNDARIES
  REGION 1
    START (0) POINT VALUE(u) = 1 LINE TO (len)
MAXIMIZE heat VERSUS len(1, 0.2)
PLOTS
  ELEVATION(u) FROM (0) TO (len)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT len AS 'length'
    REPORT thick AS 'thickness'
    REPORT heat AS 'heat'
END
