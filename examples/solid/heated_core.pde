! A block, insulated all round, is heated by a cube that exists only in its middle layer; the mesh
! is refined as the heat spreads out of the cube. Nothing leaves the block, so all the heat that
! the cube has released stays in it.
! Exact: the heat content INTEGRAL(u) is t, since the cube holds volume 1 and releases 1 per
! volume and time.
! expect content[1] = 0.5 +- 2e-3
! expect content[2] = 1 +- 3e-3
! expect released[2] = 1 +- 1e-6

TITLE 'Heated core'
COORDINATES cartesian3
VARIABLES u(THRESHOLD = 0.1)
DEFINITIONS source = 0
EQUATIONS
  u: div(grad(u)) + source = dt(u)
EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE z = 1
  SURFACE z = 2
  SURFACE 'top' z = 3
BOUNDARIES
  REGION 'block'
    START (0, 0) LINE TO (2, 0) TO (2, 2) TO (0, 2) TO CLOSE
  LIMITED REGION 'core' source = 1
    LAYER 2
    START (0.5, 0.5) LINE TO (1.5, 0.5) TO (1.5, 1.5) TO (0.5, 1.5) TO CLOSE
TIME 0 TO 1
PLOTS
  FOR t = 0.5, 1
  CONTOUR(u) ON z = 1.5
  SUMMARY EXPORT FILE 'result.txt'
    REPORT INTEGRAL(u) AS 'content'
    REPORT INTEGRAL(source)*t AS 'released'
END
