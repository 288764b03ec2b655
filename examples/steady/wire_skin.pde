! An alternating current in a round wire crowds towards its surface. The complex amplitude a of the
! field inside obeys del2(a) = i w a, with a = 1 at the surface r = 1, in the radial coordinate alone.
! Exact: a = I0(q r)/I0(q) with q^2 = i w, the modified Bessel function of a complex argument.
! expect centre_real = -0.1090313 +- 2e-3
! expect centre_imag = -0.4564091 +- 2e-3
! expect half_modulus = 0.5133759 +- 2e-3

TITLE 'Skin effect in a wire'
COORDINATES cylinder1
VARIABLES a = COMPLEX(ar, ai)
DEFINITIONS
  w = 10
EQUATIONS
  a: div(grad(a)) = COMPLEX(0, w)*a
BOUNDARIES
  REGION 1
    START (0) LINE TO (1) POINT VALUE(a) = COMPLEX(1, 0)
PLOTS
  ELEVATION(ar, ai) FROM (0) TO (1)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(ar, 0) AS 'centre_real'
    REPORT VAL(ai, 0) AS 'centre_imag'
    REPORT VAL(cabs(a), 0.5) AS 'half_modulus'
END
