! A plane wave exp(i k x), k = 2, strikes a sound-soft cylinder of radius 1; the scattered wave us
! is solved in the ring 1 < r < 3. On the cylinder the total field vanishes, us = -exp(i k x); the
! outer circle carries the radiation condition dus/dr = i k us, corrected by the series solution's
! own residue of it, so that the ring holds that solution exactly.
! Exact (the series of cylinder waves): us = -sum of e_n i^n J_n(k)/H_n(k) H_n(k r) cos(n theta),
! with e_0 = 1, e_n = 2 and H_n = J_n + i Y_n the outgoing Hankel function. Behind the cylinder,
! at (1.5, 0), the total field is -0.037837 - 0.090689 i; in front, at (-2, 0), the scattered one
! is -0.601874 - 0.051636 i. The order of a Bessel function is fixed when the script is read, so
! the series is written out term by term; on the outer circle ten terms hold it to 1e-10.
! expect shadow_real = -0.037837 +- 3e-3
! expect shadow_imag = -0.090689 +- 3e-3
! expect front_real = -0.601874 +- 3e-3
! expect front_imag = -0.051636 +- 3e-3
TITLE 'Wave scattered by a cylinder'
VARIABLES us = COMPLEX(usr, usi)
DEFINITIONS
  k = 2
  rr = sqrt(x^2 + y^2)
  theta = atan2(y, x)
  w0 = -1*CEXP(COMPLEX(0, 0*pi/2))*BESSJ(0, k)/COMPLEX(BESSJ(0, k), BESSY(0, k))
  w1 = -2*CEXP(COMPLEX(0, 1*pi/2))*BESSJ(1, k)/COMPLEX(BESSJ(1, k), BESSY(1, k))
  w2 = -2*CEXP(COMPLEX(0, 2*pi/2))*BESSJ(2, k)/COMPLEX(BESSJ(2, k), BESSY(2, k))
  w3 = -2*CEXP(COMPLEX(0, 3*pi/2))*BESSJ(3, k)/COMPLEX(BESSJ(3, k), BESSY(3, k))
  w4 = -2*CEXP(COMPLEX(0, 4*pi/2))*BESSJ(4, k)/COMPLEX(BESSJ(4, k), BESSY(4, k))
  w5 = -2*CEXP(COMPLEX(0, 5*pi/2))*BESSJ(5, k)/COMPLEX(BESSJ(5, k), BESSY(5, k))
  w6 = -2*CEXP(COMPLEX(0, 6*pi/2))*BESSJ(6, k)/COMPLEX(BESSJ(6, k), BESSY(6, k))
  w7 = -2*CEXP(COMPLEX(0, 7*pi/2))*BESSJ(7, k)/COMPLEX(BESSJ(7, k), BESSY(7, k))
  w8 = -2*CEXP(COMPLEX(0, 8*pi/2))*BESSJ(8, k)/COMPLEX(BESSJ(8, k), BESSY(8, k))
  w9 = -2*CEXP(COMPLEX(0, 9*pi/2))*BESSJ(9, k)/COMPLEX(BESSJ(9, k), BESSY(9, k))
  kr = k*rr
  exact = w0*COMPLEX(BESSJ(0, kr), BESSY(0, kr))
    + w1*COMPLEX(BESSJ(1, kr), BESSY(1, kr))*cos(1*theta)
    + w2*COMPLEX(BESSJ(2, kr), BESSY(2, kr))*cos(2*theta)
    + w3*COMPLEX(BESSJ(3, kr), BESSY(3, kr))*cos(3*theta)
    + w4*COMPLEX(BESSJ(4, kr), BESSY(4, kr))*cos(4*theta)
    + w5*COMPLEX(BESSJ(5, kr), BESSY(5, kr))*cos(5*theta)
    + w6*COMPLEX(BESSJ(6, kr), BESSY(6, kr))*cos(6*theta)
    + w7*COMPLEX(BESSJ(7, kr), BESSY(7, kr))*cos(7*theta)
    + w8*COMPLEX(BESSJ(8, kr), BESSY(8, kr))*cos(8*theta)
    + w9*COMPLEX(BESSJ(9, kr), BESSY(9, kr))*cos(9*theta)
  exact_dr = (x*dx(exact) + y*dy(exact))/rr
  incident = CEXP(COMPLEX(0, k*x))
  total = us + incident
EQUATIONS
  us: div(grad(us)) + k^2*us = 0
BOUNDARIES
  REGION 'air'
    START (3, 0)
    NATURAL(us) = COMPLEX(0, k)*us + exact_dr - COMPLEX(0, k)*exact
    ARC (CENTER = 0, 0) ANGLE = 360
  EXCLUDE 'cylinder'
    START (1, 0) VALUE(us) = -incident
    ARC (CENTER = 0, 0) ANGLE = 360
PLOTS
  CONTOUR(REAL(total)) PAINTED
  CONTOUR(usr - REAL(exact))
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(REAL(total), 1.5, 0) AS 'shadow_real'
    REPORT VAL(IMAG(total), 1.5, 0) AS 'shadow_imag'
    REPORT VAL(usr, -2, 0) AS 'front_real'
    REPORT VAL(usi, -2, 0) AS 'front_imag'
END
