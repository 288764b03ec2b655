! The oil film of a slider bearing: a pad inclined over a runner that slides at U, the film
! thinning from h1 at the inlet to h2 at the outlet. Reynolds' equation for the film pressure,
! d/dx(h^3 dp/dx) = 6 mu U dh/dx, with the pressure of the surroundings, 0, at both ends.
! Exact, with k = h1/h2: p = 6 mu U L (h1 - h)(h - h2)/((h1^2 - h2^2) h^2), 44444.44 halfway and
! greatest, 50000, where the film is 2 h1 h2/(h1 + h2) thick; the load carried per unit width
! W = 6 mu U L^2 (ln k - 2 (k - 1)/(k + 1))/(h1 - h2)^2 = 31776.62.
! expect pmid = 44444.44 +- 0.5
! expect pmax = 50000 +- 0.5
! expect load = 31776.62 +- 0.5

TITLE 'Slider bearing'
COORDINATES cartesian1
VARIABLES p
DEFINITIONS
  mu = 0.1      ! the oil's viscosity
  U = 2         ! the runner's speed
  L = 1         ! the pad's length
  h1 = 2e-3
  h2 = 1e-3
  h = h1 - (h1 - h2)*x/L
  pexact = 6*mu*U*L*(h1 - h)*(h - h2)/((h1^2 - h2^2)*h^2)
EQUATIONS
  p: dx(h^3*dx(p)) = 6*mu*U*dx(h)
BOUNDARIES
  REGION 1
    START (0) POINT VALUE(p) = 0
    LINE TO (L) POINT VALUE(p) = 0
PLOTS
  ELEVATION(p, pexact) FROM (0) TO (L)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(p, L/2) AS 'pmid'
    REPORT GLOBALMAX(p) AS 'pmax'
    REPORT INTEGRAL(p) AS 'load'
END
