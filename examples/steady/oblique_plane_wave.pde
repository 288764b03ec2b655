! A time-harmonic wave of wavenumber k = 4 pi (two wavelengths across the unit square) crosses
! the square at 30 degrees to x: del2(u) + k^2 u = 0 for u = exp(i k (x cos a + y sin a)), a
! complex variable. The left and bottom sides, where the wave comes in, hold its values. On the
! right and top sides, where it leaves, du/dn = i k (d.n) u with d the direction of travel and n
! the outward normal: the condition that this wave passes without reflection. A plain radiation
! condition du/dn = i k u would pass only a wave that meets the side head-on.
! Angles in the script are radians: 30 degrees is written pi/6.
! Exact: u = exp(i k (x cos a + y sin a)), of modulus 1, which is -0.666131 + 0.745835 i at the
! centre.
! expect re_centre = -0.6661309 +- 2e-3
! expect im_centre = 0.7458348 +- 2e-3
! expect worst = 0 +- 2e-3
! expect modulus = 1 +- 2e-3

TITLE 'Oblique plane wave'
VARIABLES u = COMPLEX(ur, ui)
DEFINITIONS
  k = 4*pi
  a = pi/6
  phase = k*(x*cos(a) + y*sin(a))
  exact = COMPLEX(cos(phase), sin(phase))
EQUATIONS
  u: del2(u) + k^2*u = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = exact LINE TO (1, 0)
    NATURAL(u) = COMPLEX(0, k*cos(a))*u LINE TO (1, 1)
    NATURAL(u) = COMPLEX(0, k*sin(a))*u LINE TO (0, 1)
    VALUE(u) = exact LINE TO CLOSE
PLOTS
  CONTOUR(ur) PAINTED
  ELEVATION(ur, REAL(exact)) FROM (0, 0.5) TO (1, 0.5)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(ur, 0.5, 0.5) AS 're_centre'
    REPORT VAL(ui, 0.5, 0.5) AS 'im_centre'
    REPORT GLOBALMAX(CABS(u - exact)) AS 'worst'
    REPORT GLOBALMAX(CABS(u)) AS 'modulus'
END
