! A long rod of rod_radius 1 cm heated evenly by a current, losing its heat by radiation to cold
! surroundings at 300 K. The loss at the surface grows with the fourth power of its temperature.
! Exact: all the heat leaves through the surface, q R/2 = 1000 W/m2 there, so
! u(R)^4 = 300^4 + q R/(2 eps sigma), and u = u(R) + q (R^2 - r^2)/(4 k) inside.
! expect surface = 416.6841 +- 0.05
! expect centre = 417.0174 +- 0.05
! expect heat_per_length = 62.83185 +- 0.05

TITLE 'Radiating rod'
COORDINATES cylinder1
VARIABLES u
DEFINITIONS
  k = 15
  q = 2e5
  eps = 0.8
  sigma = 5.67e-8
  ambient = 300
  rod_radius = 0.01
INITIAL VALUES u = ambient
EQUATIONS
  u: div(k*grad(u)) + q = 0
BOUNDARIES
  REGION 1
    START (0) LINE TO (rod_radius) POINT NATURAL(u) = -eps*sigma*(u^4 - ambient^4)
PLOTS
  ELEVATION(u) FROM (0) TO (rod_radius)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, rod_radius) AS 'surface'
    REPORT VAL(u, 0) AS 'centre'
    REPORT 2*pi*INTEGRAL(q) AS 'heat_per_length'    ! the integral of a 1D cylinder is per radian
END
