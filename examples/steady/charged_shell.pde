! A thin cylindrical shell of radius 1/2 carrying the surface charge 2 inside a grounded pipe of
! radius 1; the space between has the permittivity 2, the inside 5. A NATURAL condition on a
! boundary between two regions is a source on it: the normal flux of eps grad(phi) jumps by it,
! while the potential stays continuous.
! Exact: the charge is Q = 2 pi, no field inside the shell, and outside it
! phi = Q ln(1/r)/(2 pi eps) = ln(1/r)/2, so phi = ln(2)/2 = 0.3465736 within the shell (whatever
! its permittivity) and ln(2)/4 = 0.1732868 at r = 1/sqrt(2); the flux out through the pipe is Q.
! expect centre = 0.3465736 +- 2e-5
! expect inside = 0.3465736 +- 2e-5
! expect between = 0.1732868 +- 2e-5
! expect gauss = 6.283185 +- 2e-3
! expect field_inside = 0 +- 1e-4

TITLE 'Charged shell in a grounded pipe'
VARIABLES phi
DEFINITIONS
  eps = 2
  sigma = 2
EQUATIONS
  phi: div(eps*grad(phi)) = 0
BOUNDARIES
  REGION 'outer'
    START 'pipe' (1, 0) VALUE(phi) = 0 ARC (CENTER = 0, 0) ANGLE = 360
  REGION 'inner' eps = 5
    START 'shell' (0.5, 0) NATURAL(phi) = sigma ARC (CENTER = 0, 0) ANGLE = 360
PLOTS
  CONTOUR(phi) PAINTED
  VECTOR(-eps*grad(phi))
  ELEVATION(phi) FROM (0, 0) TO (1, 0)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(phi, 0, 0) AS 'centre'
    REPORT VAL(phi, 0.3, 0.2) AS 'inside'
    REPORT VAL(phi, 0.5, 0.5) AS 'between'
    REPORT LINE_INTEGRAL(NORMAL(-eps*grad(phi)), 'pipe') AS 'gauss'
    REPORT VAL(MAGNITUDE(grad(phi)), 0.2, -0.1) AS 'field_inside'
END
