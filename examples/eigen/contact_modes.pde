! The lowest modes of two unit cubes stacked in z and joined by an imperfect contact of
! conductance h = 1, held at zero on every other face. Across the contact the flux is continuous
! and equal to h times the drop of u; the modes are sin(pi x) sin(pi y) Z(z).
! Exact: a mode even about the contact does not jump there, Z = sin(k z) with cos(k) = 0; an odd
! one jumps by 2 sin(k), with tan(k) = -k/(2h). So lambda = 2 pi^2 + k^2 with k = pi/2,
! 2.2889297 and 3 pi/2: 22.206610, 24.978408 and 41.945819.
! The third mode converges more slowly than the first two: the fourth, 45.617, lies close above it.
! Each pass of the iteration shrinks what is left of a mode by its eigenvalue over the first one
! the subspace does not hold: with the default SUBSPACE of 6 that is 54.6 and the third mode
! takes more than the 21 passes after about one start in sixty; with 10 it is 75.2.
! expect lambda[1] = 22.206610 +- 1e-3
! expect lambda[2] = 24.978408 +- 1e-3
! expect lambda[3] = 41.945819 +- 0.05
! expect jump[1] = 0 +- 1e-3
! expect mean[2] = 0 +- 1e-3

TITLE 'Modes of two blocks with a contact'
COORDINATES cartesian3
SELECT modes = 3  subspace = 10
VARIABLES u
DEFINITIONS
  h = 1
  below = VAL(u, 0.5, 0.5, 0.999)
  above = VAL(u, 0.5, 0.5, 1.001)
EQUATIONS
  u: div(grad(u)) + lambda*u = 0
EXTRUSION
  SURFACE 'bottom' z = 0
    LAYER 'lower'
  SURFACE 'middle' z = 1
    LAYER 'upper'
  SURFACE 'top' z = 2
BOUNDARIES
  SURFACE 'bottom' VALUE(u) = 0
  SURFACE 'middle' CONTACT(u) = h*JUMP(u)
  SURFACE 'top' VALUE(u) = 0
  REGION 1
    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u) ON x = 0.5
  ELEVATION(u) FROM (0.5, 0.5, 0) TO (0.5, 0.5, 2)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT LAMBDA AS 'lambda'
    REPORT above - below AS 'jump'
    REPORT (above + below)/2 AS 'mean'
END
