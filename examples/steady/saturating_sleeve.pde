! A wire of radius 1/2 carrying a current of even density J = 8 inside an iron sleeve out to
! radius 1, held at A = 0 there: the magnetic potential A of the cross section, with B = curl(A).
! The iron saturates: its reluctivity grows with the field, nu = 1 + B^2, so H = B + B^3.
! Exact, from Ampere's law: H = J r/2 in the wire and J a^2/(2 r) = 1/r in the iron (a = 1/2), so
! B = 4 r in the wire and, in the iron, the root of B + B^3 = 1/r (B = 1 at the wire, 0.6823278
! at the rim). A is the integral of B from r out to the rim:
! A(a) = 0.4091218 and A(0) = A(a) + J a^2/4 = 0.9091218; A(0.75) = 0.1852479.
! Energy: the flux linked, the integral of J A, equals the integral of H B, 4.1413847; the energy
! stored, the integral of B^2/2 in the wire and B^2/2 + B^4/4 in the iron, is 1.8104018.
! expect axis = 0.9091218 +- 1e-5
! expect wire_edge = 0.4091218 +- 5e-6
! expect iron_A = 0.1852479 +- 1e-5
! expect iron_B = 0.8072625 +- 6e-5
! expect wire_B = 1 +- 1e-5
! expect linkage = 4.1413847 +- 1e-4
! expect HB = 4.1413847 +- 1e-4
! expect energy = 1.8104018 +- 5e-5

TITLE 'Saturating iron sleeve'
VARIABLES A
DEFINITIONS
  J = 0
  Bsq = dx(A)^2 + dy(A)^2
  nu = 1
  stored = Bsq/2
EQUATIONS
  A: div(nu*grad(A)) + J = 0
BOUNDARIES
  REGION 'iron' nu = 1 + Bsq  stored = Bsq/2 + Bsq^2/4
    START (1, 0) VALUE(A) = 0 ARC (CENTER = 0, 0) ANGLE = 360
  REGION 'wire' J = 8
    START (0.5, 0) ARC (CENTER = 0, 0) ANGLE = 360
PLOTS
  CONTOUR(A)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(A, 0, 0) AS 'axis'
    REPORT VAL(A, 0.5, 0) AS 'wire_edge'
    REPORT VAL(A, 0.75*cos(1), 0.75*sin(1)) AS 'iron_A'
    REPORT VAL(sqrt(Bsq), 0.75*cos(2), 0.75*sin(2)) AS 'iron_B'
    REPORT VAL(sqrt(Bsq), 0, 0.25) AS 'wire_B'
    REPORT INTEGRAL(J*A) AS 'linkage'
    REPORT INTEGRAL(nu*Bsq) AS 'HB'
    REPORT INTEGRAL(stored) AS 'energy'
END
