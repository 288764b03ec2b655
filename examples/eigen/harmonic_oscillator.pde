! The stationary states of a quantum particle in a plane harmonic well, in units where
! hbar = m = omega = 1: -1/2 del2(psi) + V psi = E psi with V = (x^2 + y^2)/2. The states fade
! like exp(-r^2/2), so a square of half-width 7 holding psi = 0 on its edge is as good as the
! whole plane; LAMBDA stands for the energy E.
! Exact: E = nx + ny + 1, so 1, then 2 twice, then 3 three times over. A level shared by several
! states is found once for each of them. The last mode asked for settles last: from one run to
! the next (the iteration starts from random vectors) it lands 1e-4 to 3e-4 above its level,
! within the error limit.
! expect E[1] = 1 +- 1e-3
! expect E[2] = 2 +- 2e-3
! expect E[3] = 2 +- 2e-3
! expect E[4] = 3 +- 3e-3
! expect E[5] = 3 +- 3e-3
! expect E[6] = 3 +- 3e-3

TITLE 'Harmonic oscillator'
SELECT modes = 6
VARIABLES psi
DEFINITIONS
  V = (x^2 + y^2)/2
EQUATIONS
  psi: 0.5*del2(psi) - V*psi + lambda*psi = 0
BOUNDARIES
  REGION 1
    START (-7, -7) VALUE(psi) = 0 LINE TO (7, -7) TO (7, 7) TO (-7, 7) TO CLOSE
PLOTS
  CONTOUR(psi) ZOOM(-4, -4, 8, 8)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT lambda AS 'E'
END
