! Slow flow in a channel written as it is printed in a textbook: two momentum equations and the
! continuity of the flow, dx(u) + dy(v) = 0, as the equation of the pressure p. That equation holds
! no p at all, nor any second derivative: it only constrains u and v. On elements of one order for
! every variable nothing then holds p on its own rows, and the pressure takes modes of its own.
! The run warns of it at the start; here the linear solver then fails on the first mesh. (On a
! coarser mesh it may end quietly, with a pressure drop far from the 24 of the exact flow.)
! The pressure is found by the penalty method instead, p: div(grad(p)) = penalty*(dx(u) + dy(v)),
! as in examples/steady/channel_flow.pde.
! expect error "The equation of P at line 17 holds no P and no second derivative,"
! expect error "Solver Failed to Converge!"

TITLE 'Continuity as the pressure equation'
VARIABLES u, v, p
EQUATIONS
  u: del2(u) - dx(p) = 0
  v: del2(v) - dy(p) = 0
  p: dx(u) + dy(v) = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0 VALUE(v) = 0
    LINE TO (4, 0)
    NATURAL(u) = 0 VALUE(v) = 0 VALUE(p) = 0
    LINE TO (4, 1)
    VALUE(u) = 0 VALUE(v) = 0
    LINE TO (0, 1)
    VALUE(u) = 6*y*(1 - y) VALUE(v) = 0
    LINE TO CLOSE
PLOTS
  CONTOUR(u)
  CONTOUR(p)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 2, 0.5) AS 'centre_speed'
    REPORT VAL(p, 1, 0.5) - VAL(p, 3, 0.5) AS 'pressure_drop'
END
