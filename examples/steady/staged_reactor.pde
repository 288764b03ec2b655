! Consecutive reactions A -> B -> C in a porous bed 1 long and 0.5 high, fed with pure A at its
! inlet x = 0 (a = 1, b = c = 0) and closed elsewhere; all three species diffuse alike. B turns
! into C at the rate 2 b, and A into B at the rate k1 a, for k1 = 1, 4 and 9 in three stages.
! Exact, with m = sqrt(k1) and n = sqrt(2): a = cosh(m(1 - x))/cosh(m),
! b = k1/(2 - k1) (cosh(m(1 - x))/cosh(m) - cosh(n(1 - x))/cosh(n)), and c = 1 - a - b, since
! the sum diffuses freely from its inlet value 1. The inlet takes in 0.5 m tanh(m) of A, and gives
! out all the C made inside.
!          a(0.5)     b(0.5)     b(1)       c(1)       A taken in  C made
! k1 = 1   0.7307628  0.1520275  0.1889561  0.1629896  0.3807971   0.1334107
! k1 = 4   0.4101543  0.3371622  0.3865918  0.3476060  0.9640276   0.2923393
! k1 = 9   0.2336600  0.4436684  0.4625617  0.4381104  1.4925821   0.3812124
! expect a_mid[1] = 0.7307628 +- 1e-5
! expect a_mid[3] = 0.2336600 +- 1e-5
! expect b_mid[1] = 0.1520275 +- 1e-5
! expect b_mid[2] = 0.3371622 +- 1e-5
! expect b_mid[3] = 0.4436684 +- 1e-5
! expect b_end[2] = 0.3865918 +- 1e-5
! expect c_end[1] = 0.1629896 +- 1e-5
! expect c_end[3] = 0.4381104 +- 1e-5
! expect total = 0 +- 1e-9
! expect a_in[1] = 0.3807971 +- 2e-5
! expect a_in[2] = 0.9640276 +- 5e-5
! expect a_in[3] = 1.4925821 +- 1e-4
! expect c_made[2] = 0.2923393 +- 1e-5
! expect c_made[3] = 0.3812124 +- 1e-5
! expect c_out[3] = 0.3812124 +- 2e-5

TITLE 'Consecutive reactions in a porous bed'
SELECT stages = 3
VARIABLES a, b, c
DEFINITIONS
  k1 = STAGED(1, 4, 9)
  k2 = 2
EQUATIONS
  a: div(grad(a)) - k1*a = 0
  b: div(grad(b)) + k1*a - k2*b = 0
  c: div(grad(c)) + k2*b = 0
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 0.5) TO (0, 0.5)
    LABEL 'inlet' VALUE(a) = 1 VALUE(b) = 0 VALUE(c) = 0 LINE TO CLOSE ENDLABEL 'inlet'
PLOTS
  ELEVATION(a, b, c) FROM (0, 0.25) TO (1, 0.25)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(a, 0.5, 0.25) AS 'a_mid'
    REPORT VAL(b, 0.5, 0.1) AS 'b_mid'
    REPORT VAL(b, 1, 0.5) AS 'b_end'
    REPORT VAL(c, 1, 0) AS 'c_end'
    REPORT GLOBALMAX(abs(a + b + c - 1)) AS 'total'
    REPORT BINTEGRAL(NORMAL(grad(a)), 'inlet') AS 'a_in'
    REPORT INTEGRAL(k2*b) AS 'c_made'
    REPORT BINTEGRAL(-NORMAL(grad(c)), 'inlet') AS 'c_out'
END
