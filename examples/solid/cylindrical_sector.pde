! Poisson's equation in a quarter of a thick tube, 1 < r < 2, 0 < phi < pi/2, 0 < z < 1, solved in
! three-dimensional cylindrical coordinates: the layout is drawn in the (r, phi) plane and
! extruded along z.
! Exact: u = r^2 cos(2 phi) + z^2. Integrals carry the weight r: the volume is 3 pi/4, and only
! z^2 contributes to the total, pi/4.
! expect inside = 2.217005 +- 1e-4
! expect volume = 2.356194 +- 1e-5
! expect total = 0.7853982 +- 1e-4

TITLE 'Cylindrical sector'
COORDINATES cylinder3
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 2
EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'top' z = 1
BOUNDARIES
  SURFACE 'bottom' VALUE(u) = r^2*cos(2*phi)
  SURFACE 'top' NATURAL(u) = 2
  REGION 1
    START (1, 0) VALUE(u) = r^2*cos(2*phi) + z^2
    LINE TO (2, 0) TO (2, pi/2) TO (1, pi/2) TO CLOSE
PLOTS
  CONTOUR(u) ON z = 0.5
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 1.5, 0.3, 0.6) AS 'inside'
    REPORT INTEGRAL(1) AS 'volume'
    REPORT INTEGRAL(u) AS 'total'
END
