! A slab 0 < z < 1, held at zero on both faces, repeats every 1 along x and is insulated at
! y = 0 and y = 1. It starts warm and cold in stripes across x, shifted so that they cross the
! mapped walls on a slope, u = (cos(2 pi x) + sin(2 pi x)) sin(pi z), and in weaker stripes
! across y, 0.5 cos(2 pi y) sin(pi z). Its right wall is mapped onto its left.
! Exact: each part decays on its own at the rate 5 pi^2, so
! u = (cos(2 pi x) + sin(2 pi x) + 0.5 cos(2 pi y)) sin(pi z) exp(-5 pi^2 t), and at t = 0.02
! and 0.05 the factor is 0.3727078 and 0.0848050. No stripe holds any heat on the whole, so the
! integral of u stays 0. Walls insulated in place of the mapping would let the shifted stripes
! fade into flat ones, and the values on the walls would drift away from these.
! At the default ERRLIM each step may err by 2e-3 of the field's size, and the steps add up: the
! run ends 2.2% low at t = 0.05. Quadratic cells meet that limit on a third of the unknowns that
! cubic ones take, and a first step of 5e-4 spares the twenty steps by which the default first
! step grows to that size, which a smooth start does not need.
! expect stripe[1] = 0.5590617 +- 5e-3
! expect stripe[2] = 0.1272075 +- 5e-3
! expect across[1] = 0.5590617 +- 5e-3
! expect across[2] = 0.1272075 +- 5e-3
! expect trough[1] = -0.1863539 +- 3e-3
! expect crest[1] = 0.5590617 +- 5e-3
! expect heat[2] = 0 +- 2e-4

TITLE 'Periodic slab cooling in stripes'
COORDINATES cartesian3
SELECT order = 2
VARIABLES u(threshold = 0.1)
DEFINITIONS
  decay = exp(-5*pi^2*t)
INITIAL VALUES
  u = (cos(2*pi*x) + sin(2*pi*x) + 0.5*cos(2*pi*y))*sin(pi*z)
EQUATIONS
  u: div(grad(u)) = dt(u)
EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'top' z = 1
BOUNDARIES
  SURFACE 'bottom' VALUE(u) = 0
  SURFACE 'top' VALUE(u) = 0
  REGION 1
    START (0, 0) NATURAL(u) = 0 LINE TO (1, 0)
    PERIODIC (x - 1, y) LINE TO (1, 1)
    NATURAL(u) = 0 LINE TO (0, 1)
    NOBC(u) LINE TO CLOSE
TIME 0 TO 0.05 BY 5e-4
PLOTS
  FOR t = 0.02, 0.05
  CONTOUR(u) ON z = 0.5
  CONTOUR(u) ON y = 0.5
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0, 0, 0.5) AS 'stripe'
    REPORT VAL(u, 1, 0, 0.5) AS 'across'
    REPORT VAL(u, 0.5, 0, 0.5) AS 'trough'
    REPORT VAL(u, 0.25, 0, 0.5) AS 'crest'
    REPORT INTEGRAL(u) AS 'heat'
END
