! Slow flow along a square duct of side 1 carries a flow rate held at 1: the pressure gradient G
! that drives it is a global variable, found with the flow. A search then looks for the
! viscosity at which that gradient is 10.
! Exact: the flow rate of a square duct is K G/mu with K = 0.0351443 (the series of the
! rectangular duct), so G = mu/K, and G = 10 at mu = 10 K = 0.351443.
! expect viscosity = 0.351443 +- 1e-3
! expect gradient = 10 +- 2e-2
! expect rate = 1 +- 1e-4

TITLE 'Duct flow rate'
VARIABLES w
GLOBAL VARIABLES G
DEFINITIONS
  mu = 1
EQUATIONS
  w: div(mu*grad(w)) + G = 0
  G: INTEGRAL(w) = 1
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(w) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
MINIMIZE (G - 10)^2 VERSUS mu(0.05, 2)
PLOTS
  CONTOUR(w)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT mu AS 'viscosity'
    REPORT G AS 'gradient'
    REPORT INTEGRAL(w) AS 'rate'
END
