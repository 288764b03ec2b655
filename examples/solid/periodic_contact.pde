! Two slabs side by side, 0.5 thick, joined along x = 1 through a contact resistance 0.5; the
! left one conducts 1 and the right one 2. The left face is held at 10 + sin(2 pi y + 0.5), the
! right face at 0, and the pattern repeats every 1 along y: the sides y = 0 and y = 1 are PERIODIC,
! the top and bottom insulated. The contact takes the sign of the equation's divergence.
! Exact (each part solved on its own): u = 10 - 5x + m(y) (cosh(2 pi x) + B sinh(2 pi x)) in the
! left slab and u = 2.5 (2 - x) + m(y) C sinh(2 pi (2 - x)) in the right one, with
! m(y) = sin(2 pi y + 0.5) and B, C set by the contact: B = -0.99999603, C = 1.5026e-6. So
! u = 7.529697 at (0.5, 0.3), 5.047065 and 2.474629 either side of the contact at y = 0.7, and
! 1.250017 at (1.5, 0.2); 9.136452 at x = 0.2 on both periodic sides, where insulated sides would
! give a flat slope instead.
! expect hot_middle = 7.529697 +- 1e-3
! expect hot_side = 5.047065 +- 1e-3
! expect cold_side = 2.474629 +- 1e-3
! expect cold_middle = 1.250017 +- 1e-3
! expect seam_low = 9.136452 +- 1e-3
! expect seam_high = 9.136452 +- 1e-3

TITLE 'Periodic slabs with a contact'
COORDINATES cartesian3
VARIABLES u
DEFINITIONS
  k = 1
  resistance = 0.5
EQUATIONS
  u: div(k*grad(u)) = 0
EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'top' z = 0.5
BOUNDARIES
  REGION 'hot'
    START (0, 0) LINE TO (1, 0)
    CONTACT(u) = JUMP(u)/resistance LINE TO (1, 1)
    NOBC(u) PERIODIC (x, y - 1) LINE TO (0, 1)
    NOBC(u) VALUE(u) = 10 + sin(2*pi*y + 0.5) LINE TO CLOSE
  REGION 'cold' k = 2
    START (1, 0) LINE TO (2, 0)
    VALUE(u) = 0 LINE TO (2, 1)
    NOBC(u) PERIODIC (x, y - 1) LINE TO (1, 1)
    LINE TO CLOSE
PLOTS
  CONTOUR(u) ON z = 0.25
  CONTOUR(u) ON y = 0.3
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.3, 0.25) AS 'hot_middle'
    REPORT VAL(u, 0.99, 0.7, 0.1) AS 'hot_side'
    REPORT VAL(u, 1.01, 0.7, 0.4) AS 'cold_side'
    REPORT VAL(u, 1.5, 0.2, 0.25) AS 'cold_middle'
    REPORT VAL(u, 0.2, 0, 0.25) AS 'seam_low'
    REPORT VAL(u, 0.2, 1, 0.25) AS 'seam_high'
END
