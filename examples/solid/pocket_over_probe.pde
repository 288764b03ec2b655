! A block of three layers with a square pocket cut out of its top layer (a VOID region), and a
! probe that exists only in the bottom layer (a LIMITED region) whose square reaches under a
! corner of the pocket. The pocket's walls and floor and the block's top carry the outward flux
! of the exact field; its outer walls and floor hold its values.
! Exact: u = x^2 + y^2 - z^2/2, which satisfies div(grad(u)) = 3 and which quadratic elements
! reproduce. The block keeps 27 - 1 of volume. Where the probe and the pocket's plan overlap,
! the bottom layer belongs to the probe, so the pocket region below its void holds
! 2*(7/3)*2 - 8/6 less the overlap's 0.75, 7.25; the probe holds 2*(13/12) - 1/6 = 2.
! expect volume = 26 +- 1e-6
! expect probe_volume = 1 +- 1e-6
! expect probe_u = 2 +- 1e-6
! expect under_pocket = 7.25 +- 1e-6
! expect u_under = 1.755 +- 1e-6
! expect u_beside = -0.625 +- 1e-6
! expect worst = 0 +- 1e-6

TITLE 'Pocket over a probe'
COORDINATES cartesian3
VARIABLES u
DEFINITIONS
  w = 0
  exact = x^2 + y^2 - z^2/2
EQUATIONS
  u: div(grad(u)) = 3
EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'middle' z = 1
  SURFACE 'floor' z = 2
  SURFACE 'top' z = 3
BOUNDARIES
  SURFACE 'bottom' VALUE(u) = exact
  SURFACE 'top' NATURAL(u) = NORMAL(grad(exact))
  REGION 'block'
    START (0, 0) VALUE(u) = exact LINE TO (3, 0) TO (3, 3) TO (0, 3) TO CLOSE
  REGION 'pocket'
    LAYER 3 VOID
    SURFACE 'floor' NATURAL(u) = NORMAL(grad(exact))
    START (1, 1) LAYER 3 NATURAL(u) = NORMAL(grad(exact))
    LINE TO (2, 1) TO (2, 2) TO (1, 2) TO CLOSE
  LIMITED REGION 'probe' w = 1
    LAYER 1
    START (0.5, 0.5) LINE TO (1.5, 0.5) TO (1.5, 1.5) TO (0.5, 1.5) TO CLOSE
PLOTS
  CONTOUR(u - exact) ON y = 1.2
  CONTOUR(u) ON SURFACE 'floor'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VOL_INTEGRAL(1) AS 'volume'
    REPORT VOL_INTEGRAL(1, 'probe') AS 'probe_volume'
    REPORT VOL_INTEGRAL(w*u) AS 'probe_u'
    REPORT VOL_INTEGRAL(u, 'pocket') AS 'under_pocket'
    REPORT VAL(u, 1.2, 1.2, 1.5) AS 'u_under'
    REPORT VAL(u, 0.5, 1.5, 2.5) AS 'u_beside'
    REPORT GLOBALMAX(abs(u - exact)) AS 'worst'
END
