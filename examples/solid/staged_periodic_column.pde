! Heat made in a square column that repeats every 1 in z (a PERIODIC EXTRUSION: its top takes the
! values of its bottom), at the rate sin(pi x) (1 + sin(2 pi z)); the walls x = 0 and x = 1 are
! held at zero and the others insulated. Three stages take the conductivity k = 1, 2 and 4.
! Exact: u = sin(pi x) (1 + sin(2 pi z)/5)/(k pi^2), so at (0.5, 0.3) on the bottom and on the top
! u = 0.1013212/k, at (0.25, 0.7, 0.4) u = 0.0800673/k, INTEGRAL(u) = 2/(k pi^3) = 0.0645031/k,
! and the heat that leaves through the top, -4/(5 pi^2) = -0.0810569 whatever k, comes back in
! through the bottom. Ends that were insulated instead would let none through.
! expect bottom[1] = 0.1013212 +- 1e-4
! expect top[1] = 0.1013212 +- 1e-4
! expect inside[1] = 0.0800673 +- 1e-4
! expect total[1] = 0.0645031 +- 1e-4
! expect top[2] = 0.0506606 +- 5e-5
! expect total[2] = 0.0322515 +- 5e-5
! expect bottom[3] = 0.0253303 +- 3e-5
! expect top[3] = 0.0253303 +- 3e-5
! expect inside[3] = 0.0200168 +- 3e-5
! expect total[3] = 0.0161258 +- 3e-5
! expect end_flux[1] = -0.0810569 +- 1e-4
! expect end_flux[3] = -0.0810569 +- 1e-4

TITLE 'Staged periodic column'
COORDINATES cartesian3
SELECT stages = 3
VARIABLES u
DEFINITIONS
  k = STAGED(1, 2, 4)
  source = sin(pi*x)*(1 + sin(2*pi*z))
EQUATIONS
  u: div(k*grad(u)) + source = 0
PERIODIC EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'top' z = 1
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0)
    VALUE(u) = 0 LINE TO (1, 1)
    NOBC(u) LINE TO (0, 1)
    VALUE(u) = 0 LINE TO CLOSE
PLOTS
  CONTOUR(u) ON y = 0.5
  CONTOUR(u) ON z = 0.25 PAINTED
  ELEVATION(u) FROM (0.5, 0.3, 0) TO (0.5, 0.3, 1)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT k
    REPORT VAL(u, 0.5, 0.3, 0) AS 'bottom'
    REPORT VAL(u, 0.5, 0.3, 1) AS 'top'
    REPORT VAL(u, 0.25, 0.7, 0.4) AS 'inside'
    REPORT INTEGRAL(u) AS 'total'
    REPORT SURF_INTEGRAL(NORMAL(-k*grad(u)), 'top') AS 'end_flux'
END
