! Eddy currents in a conducting sheet under a field that alternates in time and varies along the
! sheet; the field repeats every 2 along x, so the right edge is mapped onto the left one.
! The potential A is complex: del2(A) = i w A, held at the face y = 1, symmetric about y = 0.
! Exact: A = cos(pi x + 0.7) cosh(q y)/cosh(q), with q^2 = pi^2 + 8i.
! expect left_real = 0.1171627 +- 1e-3
! expect left_imag = -0.0847656 +- 1e-3
! expect right_real = 0.1171627 +- 1e-3
! expect inside_real = -0.0547006 +- 1e-3
! expect inside_imag = 0.0706154 +- 1e-3
! expect inside_modulus = 0.0893235 +- 1e-3

TITLE 'Eddy currents in a periodic sheet'
VARIABLES a = COMPLEX(ar, ai)
DEFINITIONS
  w = 8
EQUATIONS
  a: del2(a) = COMPLEX(0, w)*a
BOUNDARIES
  REGION 1
    START (0, 0) NATURAL(a) = COMPLEX(0, 0) LINE TO (2, 0)
    PERIODIC (x - 2, y) LINE TO (2, 1)
    VALUE(a) = COMPLEX(cos(pi*x + 0.7), 0) LINE TO (0, 1)
    NOBC(a) LINE TO CLOSE
PLOTS
  CONTOUR(a)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(ar, 0, 0.5) AS 'left_real'
    REPORT VAL(ai, 0, 0.5) AS 'left_imag'
    REPORT VAL(ar, 2, 0.5) AS 'right_real'
    REPORT VAL(ar, 0.6, 0.3) AS 'inside_real'
    REPORT VAL(ai, 0.6, 0.3) AS 'inside_imag'
    REPORT VAL(cabs(a), 0.6, 0.3) AS 'inside_modulus'
END
