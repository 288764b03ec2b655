! A shell about the axis of a cylindrical problem, the inner half circle drawn from its top down
! with a positive ANGLE: turned anticlockwise, it bulges across the axis into r < 0 though both its
! ends lie on the axis. The run stops at the arc and says where it crosses; ANGLE = -180 turns it
! the other way, where it belongs.
! expect error "Line 18 Col 44"
! expect error "Negative Radius is Illegal in Cylindrical Geometry."
! expect error "The arc crosses the axis: it passes (-0.5,0)."

TITLE 'Half circle across the axis'
COORDINATES ycylinder('r', 'z')
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
BOUNDARIES
  REGION 1
    START (0, -1) VALUE(u) = 0 ARC (CENTER = 0, 0) ANGLE = 180
    NATURAL(u) = 0 LINE TO (0, 0.5)
    VALUE(u) = 1 ARC (CENTER = 0, 0) ANGLE = 180
    NATURAL(u) = 0 LINE TO CLOSE
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.75, 0) AS 'between'
END
