! An alternating field over a metal block, the phasor a of its vector potential, with the drive
! cos(pi x) applied at the top of the air above it; the pattern repeats along x with a change of
! sign every unit (ANTIPERIODIC sides), and the bottom of the metal is insulated. In the metal the
! current crowds towards the face: del2(a) = i w a with w = 40, a skin depth sqrt(2/w) = 0.22;
! in the air del2(a) = 0.
! Exact: a = cos(pi x) D cosh(q y) in the metal, with q^2 = pi^2 + i w, and
! a = cos(pi x) (C1 cosh(pi (y - 1)) + C2 sinh(pi (y - 1))) in the air, with a and its slope
! continuous at the face y = 1 and a = cos(pi x) at the top (D, C1 and C2 from that 3 by 3 system).
! The heat made in the metal is the square of its current w a over 2 (the conductivity being 1):
! w^2/2 times the integral of |a|^2 there, 0.03528658.
! expect ar_mid = -1.2654536e-3 +- 2e-6
! expect ai_mid = -1.1052455e-3 +- 2e-6
! expect ar_face = 0.01901561 +- 2e-6
! expect ai_face = -9.172322e-3 +- 2e-6
! expect ar_air = -0.06323327 +- 2e-6
! expect ai_air = 7.987577e-4 +- 2e-6
! expect seam = 0 +- 1e-12
! expect power = 0.03528658 +- 2e-6

TITLE 'Skin layer under an antiperiodic drive'
VARIABLES a = COMPLEX(ar, ai)
DEFINITIONS
  w = 40
  s = 0
EQUATIONS
  a: div(grad(a)) = COMPLEX(0, w*s)*a
BOUNDARIES
  REGION 'air'
    START (0, 1) LINE TO (1, 1)
    ANTIPERIODIC (x - 1, y) LINE TO (1, 2)
    VALUE(a) = COMPLEX(cos(pi*x), 0) LINE TO (0, 2)
    NOBC(a) LINE TO CLOSE
  REGION 'metal'
    s = 1
    START (0, 0) NATURAL(a) = COMPLEX(0, 0) LINE TO (1, 0)
    ANTIPERIODIC (x - 1, y) LINE TO (1, 1)
    NOBC(a) LINE TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(ar, ai)
  ELEVATION(ar, ai) FROM (0.25, 0) TO (0.25, 2)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(ar, 0.25, 0.5) AS 'ar_mid'
    REPORT VAL(ai, 0.25, 0.5) AS 'ai_mid'
    REPORT VAL(ar, 0.25, 1) AS 'ar_face'
    REPORT VAL(ai, 0.25, 1) AS 'ai_face'
    REPORT VAL(ar, 0.6, 1.5) AS 'ar_air'
    REPORT VAL(ai, 0.6, 1.5) AS 'ai_air'
    REPORT VAL(ar, 0, 0.9) + VAL(ar, 1, 0.9) AS 'seam'
    REPORT INTEGRAL(w^2*cabs(a)^2/2, 'metal') AS 'power'
END
