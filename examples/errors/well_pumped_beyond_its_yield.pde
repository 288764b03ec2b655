! Unconfined flow to a well by Dupuit's approximation: div(h*grad(h)) = 0 for the water table h
! between a well of radius 0.1 and a shore of radius 10 where h = 5. Pumping Q gives
! h^2 = 25 - (Q/pi)*ln(10/r), so the well holds water only while Q < 25*pi/ln(100) = 17.05; a
! pumping of 10 gives h = 3.2158 at the well. At Q = 20 the table would fall below the aquifer's
! floor and there is no steady solution: the Newton iterations wander, the systems of the late
! steps grow indefinite and the linear solver fails on them too. The run stops with status 1 and
! gives both reasons, the linear solver's and that the problem may have no steady solution.
! expect error "Solver Failed to Converge!"
! expect error "The linear solver failed on the last system"
! expect error "The Newton iterations ran out without settling: the problem may have no steady"

TITLE 'Well pumped beyond its yield'
SELECT newton = 20  iterate = 300
VARIABLES h
DEFINITIONS
  Q = 20
  rw = 0.1
EQUATIONS
  div(h*grad(h)) = 0
BOUNDARIES
  REGION 1
    START(10, 0) VALUE(h) = 5 ARC(CENTER = 0, 0) ANGLE = 360
    EXCLUDE START(rw, 0) NATURAL(h) = -Q/(2*pi*rw) ARC(CENTER = 0, 0) ANGLE = 360
INITIAL VALUES
  h = 5
PLOTS
  CONTOUR(h)
END
