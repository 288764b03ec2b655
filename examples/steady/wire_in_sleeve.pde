! A wire of radius 1/2 carrying a current of even density J = 1, in a sleeve of iron (relative
! permeability 10) out to radius 1, in air held at A = 0 at radius 3: the magnetic potential A of
! the cross section, with B = curl(A).
! Exact, from Ampere's law H = I(r)/(2 pi r) and B = mu H = -dA/dr:
! B = J r/2 in the wire, mu J a^2/(2 r) in the sleeve and J a^2/(2 r) in the air (a = 1/2);
! A = (J a^2/2) ln(3/r) in the air, A(1) + mu (J a^2/2) ln(1/r) in the sleeve, and
! A(a) + (J/4)(a^2 - r^2) in the wire, so A(0) = ln(3)/8 + 1.25 ln(2) + 1/16. The flux linked,
! the integral of J A, is pi a^2 A(a) + pi J a^4/8, and equals the integral of B^2/mu.
! expect axis = 1.0662605 +- 2e-4
! expect sleeve_A = 0.3426416 +- 2e-4
! expect sleeve_B = 1.6666667 +- 5e-3
! expect air_B = 0.0625 +- 2e-4
! expect wire_B = 0.15 +- 2e-4
! expect linkage = 0.8128954 +- 5e-4
! expect energy = 0.8128954 +- 5e-4
! expect current = 0.7853982 +- 3e-4

TITLE 'Wire in an iron sleeve'
VARIABLES A
DEFINITIONS
  mu = 1  J = 0
  Bh = dy(A)  Bv = -dx(A)
EQUATIONS
  A: div(grad(A)/mu) + J = 0
BOUNDARIES
  REGION 'air'
    START (3, 0) VALUE(A) = 0 ARC (CENTER = 0, 0) ANGLE = 360
  REGION 'sleeve' mu = 10
    START (1, 0) ARC (CENTER = 0, 0) ANGLE = 360
  REGION 'wire' J = 1
    START (0.5, 0) ARC (CENTER = 0, 0) ANGLE = 360
PLOTS
  CONTOUR(A)
  VECTOR(Bh, Bv)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(A, 0, 0) AS 'axis'
    REPORT VAL(A, 0.6, 0.6) AS 'sleeve_A'
    REPORT VAL(sqrt(Bh^2 + Bv^2), 0.75*cos(1), 0.75*sin(1)) AS 'sleeve_B'
    REPORT VAL(sqrt(Bh^2 + Bv^2), 0, 2) AS 'air_B'
    REPORT VAL(sqrt(Bh^2 + Bv^2), 0.3, 0) AS 'wire_B'
    REPORT INTEGRAL(J*A) AS 'linkage'
    REPORT INTEGRAL((Bh^2 + Bv^2)/mu) AS 'energy'
    REPORT INTEGRAL(J) AS 'current'
END
