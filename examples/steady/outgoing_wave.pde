! A time-harmonic wave sent down a line from x = 0 and leaving at x = 1 without reflection:
! the far end carries the radiation condition du/dx = i k u, which passes an outgoing wave.
! Exact: u = exp(i k x), of modulus 1 everywhere.
! expect middle_real = -0.8011436 +- 2e-3
! expect middle_imag = 0.5984721 +- 2e-3
! expect end_real = 0.2836622 +- 2e-3
! expect end_imag = -0.9589243 +- 2e-3
! expect modulus = 1 +- 2e-3

TITLE 'Outgoing wave'
COORDINATES cartesian1
VARIABLES u = COMPLEX(ur, ui)
DEFINITIONS
  k = 5
EQUATIONS
  u: dxx(u) + k^2*u = 0
BOUNDARIES
  REGION 1
    START (0) POINT VALUE(u) = COMPLEX(1, 0)
    LINE TO (1) POINT NATURAL(u) = COMPLEX(0, k)*u
PLOTS
  ELEVATION(ur, ui) FROM (0) TO (1)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(ur, 0.5) AS 'middle_real'
    REPORT VAL(ui, 0.5) AS 'middle_imag'
    REPORT VAL(ur, 1) AS 'end_real'
    REPORT VAL(ui, 1) AS 'end_imag'
    REPORT VAL(cabs(u), 0.3) AS 'modulus'
END
