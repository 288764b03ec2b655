! A long coil around a conducting core, in the r-z plane: an alternating current of density 1
! flows round the winding 1.5 < r < 2, and the field it drives makes eddy currents in the core
! r < 1. The phasor A of the azimuthal vector potential obeys del2(A) - A/r^2 + J = i w s A, with
! w = 10 and s = 1 in the core. The coil repeats along its axis (PERIODIC ends); past the winding
! the field Bz = (1/r) d(r A)/dr vanishes, so d(r A)/dr = 0 at r = 3, a NATURAL condition -A/r.
! Exact, with q^2 = i w: Bz = 2 - r in the winding, the current's whole strength 0.5 in the gap,
! and 0.5 I0(q r)/I0(q) in the core, where A = 0.5 I1(q r)/(q I0(q)); outside, r A is the flux
! over 2 pi, the integral of Bz r from 0 to 2: A(1) + 0.3125 + 0.2083333, over 3 at r = 3. The heat
! made in the core, where the current is w A, is w^2/2 times the integral of |A|^2 2 pi r over
! the core's height 0.5.
! (Power series for I0 and I1 of the complex argument; the trapezoid rule on 20000 intervals.)
! expect Ar_half = 4.5458343e-3 +- 1e-6
! expect Ai_half = -0.05943297 +- 1e-6
! expect Bz_axis_re = -0.05451565 +- 1.5e-4
! expect Bz_axis_im = -0.22820455 +- 1.5e-4
! expect Bz_gap = 0.5 +- 5e-5
! expect Bz_coil = 0.25 +- 5e-5
! expect Bz_out = 0 +- 5e-5
! expect Ar_edge = 0.21259333 +- 1e-5
! expect Ai_edge = -0.02911977 +- 1e-5
! expect power = 0.6861183 +- 1e-4

TITLE 'Coil around a conducting core'
COORDINATES ycylinder('r', 'z')
VARIABLES A = COMPLEX(Ar, Ai)
DEFINITIONS
  w = 10
  s = 0
  J = 0
  Bz = dr(r*A)/r
EQUATIONS
  A: div(grad(A)) - A/r^2 + J = COMPLEX(0, w*s)*A
BOUNDARIES
  REGION 'air'
    START (0, 0) LINE TO (3, 0)
    NATURAL(A) = -A/r LINE TO (3, 0.5)
    PERIODIC (r, z - 0.5) LINE TO (0, 0.5)
    NOBC(A) LINE TO CLOSE
  REGION 'core'
    s = 1
    START (0, 0) LINE TO (1, 0) TO (1, 0.5) TO (0, 0.5) TO CLOSE
  REGION 'coil'
    J = 1
    START (1.5, 0) LINE TO (2, 0) TO (2, 0.5) TO (1.5, 0.5) TO CLOSE
PLOTS
  CONTOUR(Ar, Ai)
  ELEVATION(Real(Bz), Imag(Bz)) FROM (0.01, 0.25) TO (3, 0.25)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(Ar, 0.5, 0.25) AS 'Ar_half'
    REPORT VAL(Ai, 0.5, 0.25) AS 'Ai_half'
    ! Bz = 2 dA/dr on the axis, where (1/r) d(r A)/dr cannot be evaluated.
    REPORT VAL(2*dr(Ar), 0, 0.1) AS 'Bz_axis_re'
    REPORT VAL(2*dr(Ai), 0, 0.1) AS 'Bz_axis_im'
    REPORT VAL(Real(Bz), 1.25, 0.1) AS 'Bz_gap'
    REPORT VAL(Real(Bz), 1.75, 0.1) AS 'Bz_coil'
    REPORT VAL(Real(Bz), 2.5, 0.1) AS 'Bz_out'
    REPORT VAL(Ar, 3, 0.1) AS 'Ar_edge'
    REPORT VAL(Ai, 3, 0.1) AS 'Ai_edge'
    REPORT INTEGRAL(w^2*cabs(A)^2/2, 'core') AS 'power'
END
