! A shear-thickening fluid, viscosity 1 + |grad w|^2, flowing along a slot -1 < y < 1 at a given
! flow rate of 1 per unit width. The pressure gradient g that drives it is not given: it is a
! global variable, found with the flow from the condition that the flow rate is 1.
! Exact: the shear rate s = -dw/dy solves s + s^3 = g y, and the flow rate 2 int_0^1 y s dy = 1
! gives g = 3.1955648 (found by Newton's method and the trapezoidal rule on 400,000 intervals);
! the wall shear stress balances the pressure, g, and the power spent, g times the flow, is the
! dissipation. Cubic elements hold the velocity to about 1e-6.
! expect gradient = 3.1955648 +- 1e-5
! expect centre = 0.8145225 +- 1e-5
! expect half = 0.5425450 +- 1e-5
! expect wall_shear = 3.1955648 +- 1e-4
! expect dissipation = 3.1955648 +- 1e-5
! expect flow = 1 +- 1e-6

TITLE 'Shear-thickening flow at a given flow rate'
VARIABLES w
GLOBAL VARIABLES g
DEFINITIONS
  q = 1
  viscosity = 1 + magnitude(grad(w))^2
  shear = viscosity*dy(w)
EQUATIONS
  w: div(viscosity*grad(w)) + g = 0
  g: integral(w) = q
BOUNDARIES
  REGION 1
    START (0, -1) VALUE(w) = 0 LINE TO (1, -1)
    NATURAL(w) = 0 LINE TO (1, 1)
    VALUE(w) = 0 LINE TO (0, 1)
    NATURAL(w) = 0 LINE TO CLOSE
PLOTS
  CONTOUR(w)
  ELEVATION(w, -shear) FROM (0.5, -1) TO (0.5, 1)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT g AS 'gradient'
    REPORT VAL(w, 0.5, 0) AS 'centre'
    REPORT VAL(w, 0.5, 0.5) AS 'half'
    REPORT VAL(-shear, 0.5, 1) AS 'wall_shear'
    REPORT INTEGRAL(viscosity*magnitude(grad(w))^2) AS 'dissipation'
    REPORT INTEGRAL(w) AS 'flow'
END
