! Viscous flow in the gap between two long cylinders, the inner one of radius 1 turning at the
! rate 1 and the outer one of radius 2 at rest, drawn in the (r, z) plane: the swirl v and the
! flow (ur, uz) in the plane, its pressure by the penalty method. A slice of height 1 is cut out
! by planes on which the flow slides freely, so nothing varies along the axis.
! Exact (circular Couette flow): v = A r + B/r with A = -1/3 and B = 4/3, so v = 0.3888889 at
! r = 1.5; no flow in the plane; the pressure rises outwards as dp/dr = v^2/r, from 0 at the outer
! wall to -0.01434433 at r = 1.5; the torque on a unit length of the inner cylinder
! 4 pi mu R1^2 R2^2 omega/(R2^2 - R1^2) = 16.75516.
! ur and uz are zero but for the penalty's leak, about 1e-4, and have thresholds: measured against
! their own size the mesh would be refined to draw that leak. The walls' NATURAL(p) = 0 is the
! penalty method's usual condition, but the pressure's true slope at the inner wall is 1: the
! penalty meets it across a layer 1/sqrt(penalty) thick, and the pressure at that wall comes out
! -0.2078 instead of -0.2172 (in that layer only: it is right at r = 1.5).
! expect vmid = 0.3888889 +- 1e-5
! expect p_mid = -0.01434433 +- 3e-4
! expect torque = 16.75516 +- 2e-3
! expect worst = 0 +- 2e-5
! expect cross = 0 +- 5e-4

TITLE 'Taylor-Couette gap'
COORDINATES ycylinder('r', 'z')
VARIABLES ur(THRESHOLD = 0.01), uz(THRESHOLD = 0.01), v, p
DEFINITIONS
  mu = 1
  dens = 1
  R1 = 1
  R2 = 2
  omega1 = 1
  penalty = 1e4*mu
  A = -omega1*R1^2/(R2^2 - R1^2)
  B = omega1*R1^2*R2^2/(R2^2 - R1^2)
  vexact = A*r + B/r
  U = vector(ur, uz)
EQUATIONS
  ur: mu*(div(grad(ur)) - ur/r^2) - dr(p) + dens*v^2/r = dens*(ur*dr(ur) + uz*dz(ur))
  uz: mu*div(grad(uz)) - dz(p) = dens*(ur*dr(uz) + uz*dz(uz))
  v: mu*(div(grad(v)) - v/r^2) = dens*(ur*dr(v) + uz*dz(v) + ur*v/r)
  p: div(grad(p)) = penalty*div(U)
BOUNDARIES
  REGION 1
    START (R1, 0) VALUE(uz) = 0 NATURAL(ur) = 0 NATURAL(v) = 0 NATURAL(p) = 0
    LINE TO (R2, 0)
    VALUE(ur) = 0 VALUE(uz) = 0 VALUE(v) = 0 VALUE(p) = 0
    LINE TO (R2, 1)
    VALUE(uz) = 0 NATURAL(ur) = 0 NATURAL(v) = 0 NATURAL(p) = 0
    LINE TO (R1, 1)
    VALUE(ur) = 0 VALUE(uz) = 0 VALUE(v) = omega1*R1 NATURAL(p) = 0
    LABEL 'inner' LINE TO CLOSE ENDLABEL 'inner'
PLOTS
  CONTOUR(v)
  ELEVATION(v, vexact) FROM (R1, 0.5) TO (R2, 0.5)
  ELEVATION(p) FROM (R1, 0.5) TO (R2, 0.5)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(v, 1.5, 0.5) AS 'vmid'
    REPORT VAL(p, 1.5, 0.5) AS 'p_mid'
    REPORT VAL(p, 1, 0.5) AS 'p_wall'
    REPORT -SURF_INTEGRAL(r*mu*(dr(v) - v/r), 'inner') AS 'torque'
    REPORT GLOBALMAX(abs(v - vexact)) AS 'worst'
    REPORT GLOBALMAX(abs(ur) + abs(uz)) AS 'cross'
END
