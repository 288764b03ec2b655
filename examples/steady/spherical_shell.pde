! Laplace's equation in a spherical shell 1 < r < 2, drawn in the (r, theta) plane of spherical
! coordinates; the axis theta = 0, pi needs no condition of its own.
! Exact: u = r^2 (3 cos^2 theta - 1)/2 + 1/r. Integrals carry the weight r^2 sin(theta) and are
! taken per radian of the angle phi about the axis: the volume is 14/3, and only 1/r contributes
! to the total, 3. The heat that leaves through the inner sphere, 1 - 2 P2(cos theta) a unit of
! area, totals 2 with the surface weight (SURF_INTEGRAL) and pi/2 along the plain line (BINTEGRAL).
! expect inside = 0.5269189 +- 1e-5
! expect volume = 4.666667 +- 1e-5
! expect total = 3 +- 1e-4
! expect inner_flux = 2 +- 1e-3
! expect inner_line = 1.570796 +- 2e-3

TITLE 'Spherical shell'
COORDINATES sphere2
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
BOUNDARIES
  REGION 1
    START (1, 0) NATURAL(u) = 0 LINE TO (2, 0)
    VALUE(u) = 2*(3*cos(theta)^2 - 1) + 1/2 LINE TO (2, pi)
    NATURAL(u) = 0 LINE TO (1, pi)
    LABEL 'inner' VALUE(u) = (3*cos(theta)^2 - 1)/2 + 1 LINE TO CLOSE ENDLABEL 'inner'
PLOTS
  CONTOUR(u)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 1.5, 1) AS 'inside'
    REPORT INTEGRAL(1) AS 'volume'
    REPORT INTEGRAL(u) AS 'total'
    REPORT SURF_INTEGRAL(NORMAL(grad(u)), 'inner') AS 'inner_flux'
    REPORT BINTEGRAL(NORMAL(grad(u)), 'inner') AS 'inner_line'
END
