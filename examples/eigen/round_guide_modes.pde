! The cut-off wavenumbers of the transverse electric modes of a round waveguide of radius 1: the
! axial magnetic field h of each mode obeys del2(h) + kc^2 h = 0 over the section, with
! dh/dn = 0 on the wall. Held nowhere, the constant is a mode with kc = 0, which leaves every
! pass of the eigenvalue iteration a singular system to solve
! (examples/errors/modes_held_nowhere.pde). Shifted by one, the equation has the eigenvalues
! lambda = 1 + kc^2, all of them at least 1.
! Exact: kc is a zero of the slope of a Bessel function, J_m'(kc) = 0, and every mode but the
! round ones comes twice, cos and sin of m theta: kc^2 = 0, then 3.389958 twice (m = 1, the
! guide's lowest mode), 9.328363 twice (m = 2) and 14.681971 (m = 0). The lowest mode of the
! electric field, held at zero on the wall, has kc = 2.404826, the first zero of J0: between the
! two cut-offs the guide carries its lowest mode alone, in its two polarisations.
! Eight modes are asked for and six checked: the last modes the iteration holds settle slowest,
! and asked for alone the sixth ended up to 1.6e-3 high from some starts.
! expect kc2[1] = 0 +- 1e-6
! expect kc2[2] = 3.389958 +- 2e-5
! expect kc2[3] = 3.389958 +- 2e-5
! expect kc2[4] = 9.328363 +- 2e-4
! expect kc2[5] = 9.328363 +- 2e-4
! expect kc2[6] = 14.681971 +- 6e-4

TITLE 'Modes of a round waveguide'
SELECT modes = 8
VARIABLES h
EQUATIONS
  h: del2(h) + (lambda - 1)*h = 0
BOUNDARIES
  REGION 1
    START (1, 0) NATURAL(h) = 0 ARC (CENTER = 0, 0) ANGLE = 360
PLOTS
  CONTOUR(h)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT LAMBDA - 1 AS 'kc2'
END
