! A long tube of relative permeability 50, radii 1 and 1.2, in a uniform magnetic field B0 = 1 along
! x. The flux density is B = curl(A) of the potential A along the tube's axis, and
! div(grad(A)/mu) = 0; across the tube's surfaces A and the tangential H = (1/mu) dA/dn stay
! continuous, so the slope of A jumps by the factor 50. By symmetry a quarter is drawn: A = 0 on
! the x axis, which is a field line, and no condition on the y axis, across which the field runs
! straight. At r = 3 the exact potential is imposed.
! Exact: A = f(r) sin(theta), with f = C1 r inside, C2 r + C3/r in the tube, B0 r + C4/r outside;
! the four conditions at r = 1 and 1.2 give C1 = 0.21421558, C2 = 5.4624974, C3 = -5.2482818,
! C4 = 1.1777144, so A = (B0 + C4/9) y at r = 3. Inside, the field is uniform, 0.2142156 along x;
! in the tube at (0, 1.1) it is C2 - C3/1.21 = 9.799920.
! expect inside_field = 0.2142156 +- 2e-4
! expect inside_cross = 0 +- 1e-4
! expect tube_field = 9.799920 +- 0.01
! expect tube_potential = 0.7425491 +- 2e-4
! expect air_potential = 2.242016 +- 2e-4

TITLE 'Magnetic shielding tube'
VARIABLES A
DEFINITIONS
  mu = 1            ! relative permeability
  B0 = 1            ! the applied field, along x
  far = 3           ! the radius where the applied field is imposed
  outer_factor = 1 + 1.1777144387/far^2
  B = curl(A)
EQUATIONS
  A: div(grad(A)/mu) = 0
BOUNDARIES
  REGION 'air'
    START (0, 0) VALUE(A) = 0 LINE TO (far, 0)
    VALUE(A) = outer_factor*B0*y ARC (CENTER = 0, 0) ANGLE = 90
    NOBC(A) LINE TO CLOSE
  REGION 'tube' mu = 50
    START (0, 0) VALUE(A) = 0 LINE TO (1.2, 0)
    NOBC(A) ARC (CENTER = 0, 0) ANGLE = 90
    LINE TO CLOSE
  REGION 'inside' mu = 1
    START (0, 0) VALUE(A) = 0 LINE TO (1, 0)
    NOBC(A) ARC (CENTER = 0, 0) ANGLE = 90
    LINE TO CLOSE
PLOTS
  CONTOUR(A) AS 'field lines'
  VECTOR(B) NORM
  ELEVATION(XCOMP(B)) FROM (0, 0) TO (0, far)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(XCOMP(B), 0.3, 0.4) AS 'inside_field'
    REPORT VAL(YCOMP(B), 0.3, 0.4) AS 'inside_cross'
    REPORT VAL(XCOMP(B), 0, 1.1) AS 'tube_field'
    REPORT VAL(A, 0.88, 0.66) AS 'tube_potential'
    REPORT VAL(A, 1, sqrt(3)) AS 'air_potential'
END
