! A time-harmonic wave in a round membrane of radius 1 with damping, its rim driven to and fro
! with unit amplitude: the complex amplitude u of the motion obeys del2(u) + k2 u = 0, where
! k2 = 16 (1 + i/4) carries the loss as its imaginary part, and u = 1 on the rim.
! Exact: u = J0(k r)/J0(k), with k = sqrt(k2) = 4.0306589 + 0.4961968i and J0 summed from its
! power series in complex arithmetic: at the centre u = -2.2425714 - 0.2128687i, at r = 0.5
! u = -0.5079969 + 0.2772703i, and |u| = 0.9274425 at r = 0.6 sqrt(2). The outward flux of the
! gradient through the rim is 2 pi u'(1) = -2 pi k J1(k)/J0(k) = -3.1480367 - 12.0189866i; by the
! equation it is also -k2 times the integral of u, which is 0.3619284 + 0.6607046i. Without the
! loss the centre would swing 1/J0(4) = -2.5179 times the rim, against it; the loss turns its phase
! and brings the swing down to 2.2526.
! expect centre_re = -2.2425714 +- 2e-5
! expect centre_im = -0.2128687 +- 2e-5
! expect half_re = -0.5079969 +- 1e-5
! expect half_im = 0.2772703 +- 1e-5
! expect modulus = 0.9274425 +- 2e-5
! expect integral_re = 0.3619284 +- 2e-5
! expect integral_im = 0.6607046 +- 2e-5
! expect flux_re = -3.1480367 +- 0.02
! expect flux_im = -12.0189866 +- 0.01

TITLE 'Damped drum driven at its rim'
VARIABLES u = COMPLEX(ur, ui)
DEFINITIONS
  k2 = COMPLEX(16, 4)
EQUATIONS
  u: del2(u) + k2*u = 0
BOUNDARIES
  REGION 1
    START 'rim' (1, 0) VALUE(u) = COMPLEX(1, 0) ARC (CENTER = 0, 0) ANGLE = 360
PLOTS
  CONTOUR(u)
  ELEVATION(ur, ui) FROM (0, 0) TO (1, 0)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(ur, 0, 0) AS 'centre_re'
    REPORT VAL(ui, 0, 0) AS 'centre_im'
    REPORT VAL(ur, 0.3, 0.4) AS 'half_re'
    REPORT VAL(ui, 0.3, 0.4) AS 'half_im'
    REPORT VAL(cabs(u), -0.6, 0.6) AS 'modulus'
    REPORT INTEGRAL(ur) AS 'integral_re'
    REPORT INTEGRAL(ui) AS 'integral_im'
    REPORT LINE_INTEGRAL(NORMAL(grad(ur)), 'rim') AS 'flux_re'
    REPORT LINE_INTEGRAL(NORMAL(grad(ui)), 'rim') AS 'flux_im'
END
