! Heat flowing outward through two tubes, one inside the other, with an imperfect contact between
! them; drawn in the (r, z) plane with the axis along z, the ends insulated.
! Exact: the resistances of the two walls, ln(2) and ln(1.5), and of the contact, 1/(h r) = 1/2,
! add up for each radian of the tube; the heat Q per unit length is 2 pi/(ln 2 + 1/2 + ln 1.5).
! expect inner_middle = 0.7463643 +- 2e-3
! expect inner_side = 0.5664069 +- 2e-3
! expect outer_side = 0.2536357 +- 2e-3
! expect outer_middle = 0.1140499 +- 2e-3
! expect heat = 3.930400 +- 0.01
! expect heat_out = 3.930400 +- 0.01
! expect outer_net = 0 +- 0.01

TITLE 'Tubes with a contact'
COORDINATES ycylinder('r', 'z')
VARIABLES u
DEFINITIONS
  k = 1
  h = 1
EQUATIONS
  u: div(k*grad(u)) = 0
BOUNDARIES
  REGION 'inner'
    START (1, 0) LINE TO (2, 0)
    CONTACT(u) = h*JUMP(u) LINE TO (2, 1)
    NOBC(u) LINE TO (1, 1)
    VALUE(u) = 1 LINE TO CLOSE
  REGION 'outer'
    START 'outer_rim' (2, 0) LINE TO (3, 0)
    VALUE(u) = 0 LINE TO (3, 1)
    NOBC(u) LINE TO (2, 1) TO CLOSE
PLOTS
  CONTOUR(u)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 1.5, 0.5) AS 'inner_middle'
    REPORT VAL(u, 1.999, 0.5) AS 'inner_side'
    REPORT VAL(u, 2.001, 0.5) AS 'outer_side'
    REPORT VAL(u, 2.5, 0.5) AS 'outer_middle'
    REPORT 2*pi*VAL(-r*k*dr(u), 1.5, 0.5) AS 'heat'
    REPORT 2*pi*VAL(-r*k*dr(u), 2.9, 0.5) AS 'heat_out'
    REPORT 2*pi*LINE_INTEGRAL(-r*k*NORMAL(grad(u)), 'outer_rim', 'outer') AS 'outer_net'
END
