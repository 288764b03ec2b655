! The bound states of the hydrogen atom, in units where the energy of its ground state is -1 and
! the Bohr radius is 1: -del2(psi) - 2 psi/rho = E psi, with rho the distance from the nucleus.
! States that keep their shape about the z axis are solved in the r-z half plane; a ball of
! radius 40 holding psi = 0 on its surface is as good as all space for the lowest of them.
! Exact: E = -1/n^2, so -1, then -1/4 twice (2s and 2p along z), then -1/9 three times.
! The iteration finds the modes whose eigenvalues lie nearest 0, and written with lambda*psi the
! equation's nearest are the weakly bound states and the box's own, of both signs: the run then
! warns that they are not the lowest. Shifted by 1.2, every eigenvalue is positive, the lowest
! comes first and E = lambda - 1.2. The pull of the nucleus, infinite at its centre, is taken
! by quadrature on the cells about it: at the default error limit the ground state comes out
! 0.2 percent below -1, and within 2e-5 of it on a mesh graded towards the nucleus
! (MESH_SPACING = 0.05 + 0.2*rho after the region's name).
! expect E[1] = -1 +- 5e-3
! expect E[2] = -0.25 +- 1e-3
! expect E[3] = -0.25 +- 1e-3

TITLE 'Hydrogen atom'
COORDINATES ycylinder('r', 'z')
SELECT modes = 3
VARIABLES psi
DEFINITIONS
  rho = sqrt(r^2 + z^2)
  shift = 1.2
EQUATIONS
  psi: div(grad(psi)) + 2*psi/rho + (lambda - shift)*psi = 0
BOUNDARIES
  REGION 'space'
    START (0, -40)
    VALUE(psi) = 0 ARC (CENTER = 0, 0) ANGLE = 180
    NATURAL(psi) = 0 LINE TO CLOSE
PLOTS
  CONTOUR(psi) ZOOM (0, -15, 15, 30)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT lambda - shift AS 'E'
END
