! A narrow spot of heat spreads in a slab whose right face advances at speed 1/2, taking the mesh
! along; the mesh is refined about the spot at the start and coarsened as it spreads. Both ends
! are held at the exact values, the top and bottom are insulated.
! Exact: u = sqrt(t0/(t + t0)) exp(-(x - 1/2)^2/(4 D (t + t0))), D = 0.1, t0 = 0.001; the slab is
! 1 + t/2 long. At t = 0.1 and 0.5: at x = 0.5 u = 0.0995037 and 0.0446767, at x = 0.8
! u = 0.0107239 and 0.0285127, and over the slab (with erf) INTEGRAL(u) = 0.0177197 and 0.0165545.
! expect area[1] = 0.525 +- 1e-4
! expect area[2] = 0.625 +- 1e-4
! expect peak[1] = 0.0995037 +- 5e-4
! expect peak[2] = 0.0446767 +- 3e-4
! expect flank[1] = 0.0107239 +- 3e-4
! expect flank[2] = 0.0285127 +- 3e-4
! expect total[1] = 0.0177197 +- 3e-4
! expect total[2] = 0.0165545 +- 3e-4

TITLE 'Spot spreading in a growing slab'
VARIABLES
  u
  xm = MOVE(x)
DEFINITIONS
  D = 0.1
  t0 = 0.001
  exact = sqrt(t0/(t + t0))*exp(-(x - 0.5)^2/(4*D*(t + t0)))
INITIAL VALUES u = exact
EULERIAN EQUATIONS
  u: D*div(grad(u)) = dt(u)
  xm: div(grad(xm)) = 0    ! spreads the velocity of the face over the mesh
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0)
    VALUE(u) = exact VELOCITY(xm) = 0.5 LINE TO (1, 0.5)
    NOBC(u) NOBC(xm) LINE TO (0, 0.5)
    VALUE(u) = exact VELOCITY(xm) = 0 LINE TO CLOSE
TIME 0 TO 0.5
PLOTS
  FOR t = 0.1, 0.5
  CONTOUR(u)
  GRID(x, y)
  ELEVATION(u, exact) FROM (0, 0.25) TO (1 + t/2, 0.25)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT INTEGRAL(1) AS 'area'
    REPORT VAL(u, 0.5, 0.25) AS 'peak'
    REPORT VAL(u, 0.8, 0.25) AS 'flank'
    REPORT INTEGRAL(u) AS 'total'
HISTORIES
  HISTORY(INTEGRAL(u), INTEGRAL(exact))
END
