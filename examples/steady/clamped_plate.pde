! A square plate of side 1, clamped along its edges (w = 0 and dw/dn = 0), bends under an even
! load q = 1; its stiffness D is 1. The plate equation D del2(del2(w)) = q is split into two
! equations of second order with m = del2(w). Each variable's conditions go with the equation it
! labels: w's equation, del2(m) = q, takes VALUE(w) = 0 on the edge, and m's equation holds
! del2(w), so its natural condition is the slope dw/dn. Given no condition, that slope is zero:
! the clamp. (A simply supported edge holds m instead: examples/steady/simply_supported_plate.pde.)
! Exact (Taylor and Govindjee, 2004): w = 0.00126532 q a^4/D at the centre, where the bending
! moment is 0.0229051 q a^2 for a Poisson ratio of 0.3, so m = -0.0229051/0.65 = -0.0352386.
! expect centre = 0.00126532 +- 2e-7
! expect moment = -0.0352386 +- 1e-4

TITLE 'Clamped plate'
VARIABLES w, m
DEFINITIONS
  q = 1
EQUATIONS
  w: del2(m) = q
  m: del2(w) - m = 0
BOUNDARIES
  REGION 'plate'
    START (0, 0) VALUE(w) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(w)
  ELEVATION(w) FROM (0, 0.5) TO (1, 0.5)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(w, 0.5, 0.5) AS 'centre'
    REPORT VAL(m, 0.5, 0.5) AS 'moment'
END
