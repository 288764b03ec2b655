! A ball of permittivity 4 and radius 1 in a uniform electric field along the axis, with a sheet of
! current on its surface that circles the axis, K = 3 sin(theta) (a spinning charged shell). The
! problem is drawn in the (r, z) half-plane of YCYLINDER: the ball is a half-disc on the axis, and
! its arc is the curved boundary between the two regions, where eps jumps and the sheet lies. The
! potential phi solves div(eps grad(phi)) = 0; the azimuthal vector potential A solves
! div(grad(A)) - A/r^2 = 0, with A = 0 on the axis. The sheet is a NATURAL condition on the arc:
! the slope of A across it jumps by -K while A stays continuous. The outer arc at radius 3 holds
! the exact values.
! Exact (rho^2 = r^2 + z^2): inside, phi = -z/2 and A = r, a uniform field E = 1/2 and B = 2;
! outside, phi = -z + z/(2 rho^3) and A = r/rho^3, so phi = -0.9146615 and A = 0.2560155 at (1.5, 1).
! expect phi_in = -0.2 +- 1e-5
! expect E_in = 0.5 +- 2e-5
! expect phi_out = -0.9146615 +- 1e-5
! expect A_in = 0.3 +- 1e-5
! expect B_in = 2 +- 1e-4
! expect A_out = 0.2560155 +- 1e-5

TITLE 'Dielectric ball with a current sheet'
COORDINATES ycylinder('r', 'z')
VARIABLES phi, A
DEFINITIONS
  eps = 1
  rho = sqrt(r^2 + z^2)
  phi_out = -z + 0.5*z/rho^3
  A_out = r/rho^3
  sheet = 3*r       ! 3 sin(theta) on the unit sphere
EQUATIONS
  phi: div(eps*grad(phi)) = 0
  A: div(grad(A)) - A/r^2 = 0
BOUNDARIES
  REGION 'air'
    START (0, -3) VALUE(phi) = phi_out VALUE(A) = A_out
    ARC (CENTER = 0, 0) ANGLE = 180
    NOBC(phi) VALUE(A) = 0 LINE TO CLOSE
  REGION 'ball' eps = 4
    START (0, -1) NATURAL(A) = sheet
    ARC (CENTER = 0, 0) ANGLE = 180
    VALUE(A) = 0 LINE TO CLOSE
PLOTS
  CONTOUR(phi)
  CONTOUR(A)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(phi, 0.3, 0.4) AS 'phi_in'
    REPORT VAL(-dz(phi), 0.3, 0.4) AS 'E_in'
    REPORT VAL(phi, 1.5, 1) AS 'phi_out'
    REPORT VAL(A, 0.3, 0.4) AS 'A_in'
    REPORT VAL(dr(A) + A/r, 0.3, 0.4) AS 'B_in'
    REPORT VAL(A, 1.5, 1) AS 'A_out'
END
