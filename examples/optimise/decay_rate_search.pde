! A species spreads through a closed slab while it decays at the rate k c; it starts unevenly,
! c = 1 + cos(pi x). Which rate leaves half of it at t = 1? Every trial of the search is a run
! through time.
! Exact: no species leaves the slab and the uneven part integrates to zero, so its amount is
! exp(-k t): half at t = 1 for k = ln(2) = 0.693147. The start's cosine decays besides with
! exp(-pi^2 t), so the end x = 0 then holds (1 + exp(-pi^2))/2 = 0.500026.
! The plots and the report are made once, for the best rate, when the search ends.
! expect rate[1] = 0.693147 +- 2e-3
! expect left = 0.5 +- 2e-3
! expect edge = 0.500026 +- 2e-3

TITLE 'Search for a decay rate'
COORDINATES cartesian1
VARIABLES c
DEFINITIONS
  k = 1
INITIAL VALUES c = 1 + cos(pi*x)
EQUATIONS
  c: dt(c) = dxx(c) - k*c
BOUNDARIES
  REGION 1
    START (0) LINE TO (1)
TIME 0 TO 1
MINIMIZE 1e4*(INTEGRAL(c) - 0.5)^2 VERSUS k(0.1, 2)
PLOTS
  FOR t = 1
  ELEVATION(c) FROM (0) TO (1)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT k AS 'rate'
    REPORT INTEGRAL(c) AS 'left'
    REPORT VAL(c, 0) AS 'edge'
END
