! Laplace's equation in a piece of a spherical shell, 1 < r < 2, 0.5 < theta < 1.5, 0 < phi < 1,
! solved in three-dimensional spherical coordinates: the layout is drawn in the (r, theta) plane
! and extruded along phi, whose two end planes are insulated.
! Exact: u = r cos(theta), the height above the equator, which does not vary with phi. Integrals
! carry the weight r^2 sin(theta): the volume is 7/3 (cos 0.5 - cos 1.5).
! expect inside = 0.8104534 +- 1e-4
! expect volume = 1.882639 +- 1e-5

TITLE 'Spherical wedge'
COORDINATES sphere3
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION
  SURFACE 'start' phi = 0
  SURFACE 'end' phi = 1
BOUNDARIES
  SURFACE 'start' NATURAL(u) = 0
  SURFACE 'end' NATURAL(u) = 0
  REGION 1
    START (1, 0.5) VALUE(u) = r*cos(theta)
    LINE TO (2, 0.5) TO (2, 1.5) TO (1, 1.5) TO CLOSE
PLOTS
  CONTOUR(u) ON phi = 0.5
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 1.5, 1, 0.5) AS 'inside'
    REPORT INTEGRAL(1) AS 'volume'
END
