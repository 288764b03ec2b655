! A sound wave of wavenumber k = 6 in a duct of width 1, sent in at x = 0 as its first cross mode
! cos(pi y) and leaving at x = 2 through an absorbing end; the walls are hard (NATURAL zero).
! The mode travels with kx = sqrt(k^2 - pi^2), and the end carries du/dx = i kx u, which lets it
! out without reflection. The amplitude u is complex.
! Exact: u = exp(i kx x) cos(pi y), of modulus |cos(pi y)|.
! expect real_part = 0.7565444 +- 1e-4
! expect imag_part = 0.2866166 +- 1e-4
! expect modulus_at_end = 1 +- 1e-4
! expect miss = 0 +- 1e-4

TITLE 'Duct mode leaving through an absorbing end'
VARIABLES u = COMPLEX(ur, ui)
DEFINITIONS
  k = 6
  kx = sqrt(k^2 - pi^2)
  exact = cexp(COMPLEX(0, kx*x))*cos(pi*y)
EQUATIONS
  u: del2(u) + k^2*u = 0
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (2, 0)
    NATURAL(u) = COMPLEX(0, kx)*u LINE TO (2, 1)
    NOBC(u) LINE TO (0, 1)
    VALUE(u) = COMPLEX(cos(pi*y), 0) LINE TO CLOSE
PLOTS
  CONTOUR(ur) PAINTED
  ELEVATION(ur, ui, REAL(exact)) FROM (0, 0.25) TO (2, 0.25)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(ur, 1.3, 0.2) AS 'real_part'
    REPORT VAL(ui, 1.3, 0.2) AS 'imag_part'
    REPORT VAL(cabs(u), 1.9, 0) AS 'modulus_at_end'
    REPORT sqrt(INTEGRAL(cabs(u - exact)^2)) AS 'miss'
END
