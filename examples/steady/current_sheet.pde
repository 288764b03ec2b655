! A sheet of current cos(2 pi (x - 1/8)), alternating in time at the frequency w = 4, lies on the top of a
! conducting plate 1 thick with air 1 thick above it; the vector potential A is held at zero on
! the bottom of the plate and on the top of the air, and the picture repeats every 1 in x (the
! right side is PERIODIC with the left). The sheet is a NATURAL condition on the boundary between
! the two regions: the slope of A jumps there by the current, and A stays continuous.
! Exact: A = f(y) cos(2 pi (x - 1/8)), with f = a sinh(q y) in the plate, q^2 = 4 pi^2 + 4i, and
! f = c sinh(2 pi (2 - y)) in the air; continuity and the jump give
! a = 1/(q cosh(q) + 2 pi sinh(q) coth(2 pi)) and c = a sinh(q)/sinh(2 pi). So
! A = 0.0784968 - 0.0019844i on the sheet at x = 0.1, A = 0.0028791 - 0.0004417i at (0.3, 0.6),
! Re(A) = 0.0024240 at height 1.5 on both periodic sides, and the loss in the plate,
! INTEGRAL(w |A|^2), is 1.004556e-3. Walls that were insulated instead would hold the slope
! across them at zero, which this A has not.
! expect sheet_real = 0.0784968 +- 5e-5
! expect sheet_imag = -0.0019844 +- 5e-6
! expect plate_real = 0.0028791 +- 5e-6
! expect plate_imag = -0.0004417 +- 1e-6
! expect left_air = 0.0024240 +- 5e-6
! expect right_air = 0.0024240 +- 5e-6
! expect loss = 1.004556e-3 +- 5e-6

TITLE 'Current sheet over a conducting plate'
VARIABLES A = COMPLEX(Ar, Ai)
DEFINITIONS
  w = 4
  s = 0      ! the conductivity: none in the air
  sheet = cos(2*pi*(x - 1/8))
EQUATIONS
  A: div(grad(A)) - COMPLEX(0, w*s)*A = 0
BOUNDARIES
  REGION 'plate'
    s = 1
    START (0, 0) VALUE(A) = COMPLEX(0, 0) LINE TO (1, 0)
    NOBC(A) PERIODIC (x - 1, y) LINE TO (1, 1)
    NATURAL(A) = COMPLEX(sheet, 0) LINE TO (0, 1)
    NOBC(A) LINE TO CLOSE
  REGION 'air'
    START (0, 1) LINE TO (1, 1)
    PERIODIC (x - 1, y) LINE TO (1, 2)
    VALUE(A) = COMPLEX(0, 0) LINE TO (0, 2)
    NOBC(A) LINE TO CLOSE
PLOTS
  CONTOUR(Ar)
  CONTOUR(Ai) PAINTED
  VECTOR(dy(Ar), -dx(Ar)) AS 'flux density, in phase'
  ELEVATION(Ar, Ai) FROM (0.1, 0) TO (0.1, 2)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(Ar, 0.1, 1) AS 'sheet_real'
    REPORT VAL(Ai, 0.1, 1) AS 'sheet_imag'
    REPORT VAL(Ar, 0.3, 0.6) AS 'plate_real'
    REPORT VAL(Ai, 0.3, 0.6) AS 'plate_imag'
    REPORT VAL(Ar, 0, 1.5) AS 'left_air'
    REPORT VAL(Ar, 1, 1.5) AS 'right_air'
    REPORT INTEGRAL(w*s*cabs(A)^2) AS 'loss'
END
