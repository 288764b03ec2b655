! An extrusion whose surfaces are listed from the top down: the upper surface of the first layer
! then lies below its lower one everywhere. The message stands at that surface and says in which
! order they are listed.
! expect error "Surfaces 1 and 2 are crossed at"
! expect error "Surface 2 lies below surface 1 everywhere: an EXTRUSION lists its surfaces from the bottom up."
! expect error "Line 15 Col 24"

TITLE 'Top first'
COORDINATES cartesian3
VARIABLES u
EQUATIONS
  u: div(grad(u)) + 1 = 0
EXTRUSION
  SURFACE 'top' z = 1
  SURFACE 'bottom' z = 0
BOUNDARIES
  SURFACE 'bottom' VALUE(u) = 0
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u) ON z = 0.5
END
