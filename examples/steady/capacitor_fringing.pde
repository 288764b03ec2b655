! Two parallel plates of width w, a gap d apart, at +V/2 and -V/2 in open space: the field fringes
! round the plates' edges, so the capacitance per unit length exceeds eps*w/d. Laplace's equation
! div(grad(phi)) = 0 in the air, the plates thin slots cut out of it as holes held at their
! potentials, and the far boundary grounded at ten widths. The capacitance over eps comes from the
! field's energy, C = eps*INTEGRAL(|E|^2)/V^2, and from the charge on the upper plate, whose rim's
! outward normal points into the hole, so that Q/eps = BINTEGRAL(NORMAL(grad(phi))).
! Known answer: Palmer's formula for thin plates,
!   C/eps = (w/d)*(1 + d/(pi*w) + d/(pi*w)*ln(2*pi*w/d)) = 11.63626 for w/d = 10,
! which leaves out terms that shrink as w/d grows: the plates here give 11.687, 0.4 % above it
! (1.2 % at w/d = 5 and 0.16 % at w/d = 20).
! expect energy = 11.63626 +- 0.08
! expect charge = 11.63626 +- 0.12

TITLE 'Parallel plates and their fringing field'
VARIABLES phi
DEFINITIONS
  w = 1
  d = 0.1
  t = 0.0002   ! the plates' thickness
  R = 20       ! half the width of the grounded box
  V = 1
  E = -grad(phi)
EQUATIONS
  phi: div(grad(phi)) = 0
BOUNDARIES
  REGION 'air'
    START (-R, -R) VALUE(phi) = 0 LINE TO (R, -R) TO (R, R) TO (-R, R) TO CLOSE
  EXCLUDE 'upper'
    START 'upper' (-w/2, d/2) VALUE(phi) = V/2
    LINE TO (w/2, d/2) TO (w/2, d/2 + t) TO (-w/2, d/2 + t) TO CLOSE
  EXCLUDE 'lower'
    START 'lower' (-w/2, -d/2) VALUE(phi) = -V/2
    LINE TO (w/2, -d/2) TO (w/2, -d/2 - t) TO (-w/2, -d/2 - t) TO CLOSE
PLOTS
  CONTOUR(phi) ZOOM(-1, -0.6, 2, 1.2)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT INTEGRAL(DOT(E, E))/V^2 AS 'energy'
    REPORT BINTEGRAL(NORMAL(grad(phi)), 'upper')/V AS 'charge'
    REPORT (w/d)*(1 + d/(PI*w) + d/(PI*w)*LN(2*PI*w/d)) AS 'Palmer'
END
