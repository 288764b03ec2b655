! The modes of a cylinder of radius 1 and height 1, held at zero on its wall, top and bottom, that
! are even about the planes x = 0 and y = 0: only a quarter of it is meshed, and its two cut faces
! are insulated. The modes that are odd about a plane (cos(theta) or sin(2 theta) around the axis)
! cannot appear: the lowest of them, j11^2 + pi^2 = 24.55158, is missing from the list.
! Exact: lambda = j^2 + (n pi)^2, with j a zero of J0 or of J2: j01 = 2.404826 (n = 1: 15.65279,
! n = 2: 45.26160), j21 = 5.135622 (36.24422), j02 = 5.520078 (40.34087). The value of a mode at
! (0.5, 0.5) over its value at (0.2, 0.1), both at z = 0.25, is J0(j r1)/J0(j r2) = 0.4281072
! for j01 and -0.6143858 for j02, and 0 for the J2 mode, whose nodal plane is x = y. Six modes
! are asked for and four are checked: the iteration that finds them starts from random vectors,
! and the last modes it carries are the least converged. With MODES = 4 the fourth shape is 3%
! off and differs from one run to the next. The iteration stops when the eigenvalues settle, and
! an eigenvalue settles sooner than its shape: with the default SUBSPACE of 12 the fourth shape
! is still up to 1% off after about one start in twenty. SUBSPACE = 16 carries more vectors, so
! each pass takes the modes further.
! expect lambda[1] = 15.65279 +- 2e-3
! expect lambda[2] = 36.24422 +- 1e-3
! expect lambda[3] = 40.34087 +- 1e-3
! expect lambda[4] = 45.26160 +- 1e-3
! expect ratio[1] = 0.4281072 +- 2e-3
! expect ratio[2] = 0 +- 2e-3
! expect ratio[3] = -0.6143858 +- 2e-3
! expect ratio[4] = 0.4281072 +- 2e-3

TITLE 'Modes of a quarter cylinder'
COORDINATES cartesian3
SELECT modes = 6  subspace = 16
VARIABLES u
EQUATIONS
  u: div(grad(u)) + lambda*u = 0
EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'top' z = 1
BOUNDARIES
  SURFACE 'bottom' VALUE(u) = 0
  SURFACE 'top' VALUE(u) = 0
  REGION 1
    START (0, 0) NATURAL(u) = 0 LINE TO (1, 0)
    VALUE(u) = 0 ARC (CENTER = 0, 0) ANGLE = 90
    NATURAL(u) = 0 LINE TO CLOSE
PLOTS
  CONTOUR(u) ON z = 0.5
  SUMMARY EXPORT FILE 'result.txt'
    REPORT LAMBDA AS 'lambda'
    REPORT VAL(u, 0.5, 0.5, 0.25)/VAL(u, 0.2, 0.1, 0.25) AS 'ratio'
END
