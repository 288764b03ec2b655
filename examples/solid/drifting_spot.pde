! A spot of heat drifts along x through a cube as it spreads. The first mesh is refined about the
! spot, and as the spot moves on and flattens the mesh is refined ahead of it and coarsened again
! behind it.
! Exact: u = (a/w)^1.5 exp(-((x - 0.3 - 4 t)^2 + (y - 0.5)^2 + (z - 0.5)^2)/w), w = a + 4 t.
! expect peak = 0.02133462 +- 6e-4
! expect flank = 0.01844783 +- 5e-4
! expect total = 4.719274e-3 +- 5e-5

TITLE 'Drifting spot'
COORDINATES cartesian3
SELECT ngrid = 3  errlim = 2e-3
VARIABLES u
DEFINITIONS
  a = 0.01
  w = a + 4*t
  exact = (a/w)^1.5*exp(-((x - 0.3 - 4*t)^2 + (y - 0.5)^2 + (z - 0.5)^2)/w)
INITIAL VALUES u = exact
EQUATIONS
  u: div(grad(u)) - 4*dx(u) = dt(u)
EXTRUSION z = 0, 1
BOUNDARIES
  SURFACE 1 VALUE(u) = exact
  SURFACE 2 VALUE(u) = exact
  REGION 1
    START (0, 0) VALUE(u) = exact LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 0.03
PLOTS
  FOR t = 0.03
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.42, 0.5, 0.5) AS 'peak'
    REPORT VAL(u, 0.5, 0.6, 0.45) AS 'flank'
    REPORT INTEGRAL(u) AS 'total'
END
