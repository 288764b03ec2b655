! Eddy currents in two conducting layers joined through a thin resistive film, under a field that
! travels along them and reverses every 2 along x: the right edge takes the values of the left
! one with their sign changed. The lower layer conducts 1, the upper 4; the film passes
! h (a_upper - a_lower) and the potential jumps across it. JUMP takes a real variable, so the
! complex jump is made of the jumps of the two parts.
! Exact: a = exp(i pi x/2) f(y), with f = C cosh(q1 y) below and
! f = C (D cosh(q2 s) + E sinh(q2 s)), s = y - 1/2, above; q1^2 = pi^2/4 + 8i, q2^2 = pi^2/4 + 2i,
! E = q1 sinh(q1/2)/(4 q2), D = cosh(q1/2) + q1 sinh(q1/2)/h, and C makes f(1) = 1. At (0.3, 0.2)
! a = 0.1638447 - 0.1676735i; at (0.7, 1/2) a = 0.3181476 + 0.1492561i below the film and
! 0.4225293 + 0.4819550i above it; at (2, 0.3) a = -0.1174538 + 0.2268833i.
! expect low_real = 0.1638447 +- 1e-4
! expect low_imag = -0.1676735 +- 1e-4
! expect below_real = 0.3181476 +- 1e-4
! expect below_imag = 0.1492561 +- 1e-4
! expect above_real = 0.4225293 +- 1e-4
! expect above_imag = 0.4819550 +- 1e-4
! expect edge_real = -0.1174538 +- 1e-4
! expect edge_imag = 0.2268833 +- 1e-4

TITLE 'Eddy currents across a contact'
VARIABLES a = COMPLEX(ar, ai)
DEFINITIONS
  w = 8
  k = 1
  h = 3
EQUATIONS
  a: div(k*grad(a)) = COMPLEX(0, w)*a
BOUNDARIES
  REGION 'lower'
    START (0, 0) LINE TO (2, 0)
    ANTIPERIODIC (x - 2, y) LINE TO (2, 0.5)
    CONTACT(a) = h*COMPLEX(JUMP(ar), JUMP(ai)) LINE TO (0, 0.5)
    NOBC(a) LINE TO CLOSE
  REGION 'upper' k = 4
    START (0, 0.5) LINE TO (2, 0.5)
    ANTIPERIODIC (x - 2, y) LINE TO (2, 1)
    VALUE(a) = CEXP(COMPLEX(0, pi*x/2)) LINE TO (0, 1)
    NOBC(a) LINE TO CLOSE
PLOTS
  CONTOUR(a)
  ELEVATION(ar, ai) FROM (0.7, 0) TO (0.7, 1)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(ar, 0.3, 0.2) AS 'low_real'
    REPORT VAL(ai, 0.3, 0.2) AS 'low_imag'
    REPORT VAL(ar, 0.7, 0.49999) AS 'below_real'
    REPORT VAL(ai, 0.7, 0.49999) AS 'below_imag'
    REPORT VAL(ar, 0.7, 0.50001) AS 'above_real'
    REPORT VAL(ai, 0.7, 0.50001) AS 'above_imag'
    REPORT VAL(ar, 2, 0.3) AS 'edge_real'
    REPORT VAL(ai, 2, 0.3) AS 'edge_imag'
END
