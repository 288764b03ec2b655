! The eddy currents of steady/complex_contact.pde in three dimensions: a slab of two layers, the
! lower conducting 1 and the upper 4, joined through a resistive film on the surface between them
! that passes h (a_upper - a_lower), under a field that travels along x and repeats every 2: the
! side x = 2 takes the values of the side x = 0. The field is given on the top, as exp(i pi x); the
! floor and the sides y = 0 and y = 1 are free. JUMP takes a real variable, so the complex jump is
! made of the jumps of the two parts.
! Exact: a = exp(i pi x) f(z), with f = C cosh(q1 z) below the film and
! f = C (D cosh(q2 s) + E sinh(q2 s)), s = z - 1/2, above it; q1^2 = pi^2 + 8i, q2^2 = pi^2 + 2i,
! D = cosh(q1/2) + q1 sinh(q1/2)/h, E = q1 sinh(q1/2)/(4 q2), and C makes f(1) = 1 (complex
! arithmetic in plain Python). At (0.3, 0.4, 0.2) a = 0.0739282 + 0.0107970i; at (0.7, 0.5, 1/2)
! a = -0.0419515 + 0.1622821i below the film and -0.1606512 + 0.3158361i above it; on the side
! x = 2 at height 0.3 a = 0.0736371 - 0.0572389i; at (1.25, 0.8, 0.8) a = -0.4353984 - 0.3747160i.
! expect low_real = 0.0739282 +- 5e-5
! expect low_imag = 0.0107970 +- 5e-5
! expect below_real = -0.0419515 +- 5e-5
! expect below_imag = 0.1622821 +- 5e-5
! expect above_real = -0.1606512 +- 5e-5
! expect above_imag = 0.3158361 +- 5e-5
! expect edge_real = 0.0736371 +- 1e-5
! expect edge_imag = -0.0572389 +- 1e-5
! expect high_real = -0.4353984 +- 1e-4
! expect high_imag = -0.3747160 +- 1e-4

TITLE 'Eddy currents across a contact in 3D'
COORDINATES cartesian3
VARIABLES a = COMPLEX(ar, ai)
DEFINITIONS
  w = 8
  k = 1
  h = 3
EQUATIONS
  a: div(k*grad(a)) = COMPLEX(0, w)*a
EXTRUSION
  SURFACE 'floor' z = 0
  LAYER 'lower'
  SURFACE 'middle' z = 0.5
  LAYER 'upper'
  SURFACE 'top' z = 1
BOUNDARIES
  SURFACE 'middle' CONTACT(a) = h*COMPLEX(JUMP(ar), JUMP(ai))
  SURFACE 'top' VALUE(a) = CEXP(COMPLEX(0, pi*x))
  REGION 1
    LAYER 'upper' k = 4
    START (0, 0) LINE TO (2, 0)
    PERIODIC (x - 2, y) LINE TO (2, 1)
    LINE TO (0, 1)
    NOBC(a) LINE TO CLOSE
PLOTS
  CONTOUR(ar) ON y = 0.5
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(ar, 0.3, 0.4, 0.2) AS 'low_real'
    REPORT VAL(ai, 0.3, 0.4, 0.2) AS 'low_imag'
    REPORT VAL(ar, 0.7, 0.5, 0.49999) AS 'below_real'
    REPORT VAL(ai, 0.7, 0.5, 0.49999) AS 'below_imag'
    REPORT VAL(ar, 0.7, 0.5, 0.50001) AS 'above_real'
    REPORT VAL(ai, 0.7, 0.5, 0.50001) AS 'above_imag'
    REPORT VAL(ar, 2, 0.3, 0.3) AS 'edge_real'
    REPORT VAL(ai, 2, 0.3, 0.3) AS 'edge_imag'
    REPORT VAL(ar, 1.25, 0.8, 0.8) AS 'high_real'
    REPORT VAL(ai, 1.25, 0.8, 0.8) AS 'high_imag'
END
