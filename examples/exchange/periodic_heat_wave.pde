! A temperature wave of frequency w driven into a block from its bottom, where the temperature
! swings as cos(2 pi (x - 0.3)) cos(w t); the top is insulated, and the walls x = 0 and x = 1 are
! periodic, so that the block stands for one period of a long row. The complex amplitude u, the
! temperature being Re(u exp(i w t)), satisfies div(grad(u)) = i w u. The field is written to a
! transfer file that examples/exchange/heat_wave_read.pde reads back.
! Exact: u = cos(2 pi (x - 0.3)) cosh(q (1 - z))/cosh(q), q^2 = 4 pi^2 + 20 i: at (0.1, 0.5, 0.2)
! u = 0.0806987 - 0.0257714i, at (0.3, 0.5, 0.1) u = 0.5173460 - 0.0805993i, on both periodic
! walls at height 0.15 u = -0.1139429 + 0.0268991i, and at (0.8, 0.2, 0.3) |u| = 0.1435312.
! expect inside_real = 0.0806987 +- 1e-3
! expect inside_imag = -0.0257714 +- 1e-3
! expect crest_real = 0.5173460 +- 2e-3
! expect crest_imag = -0.0805993 +- 2e-3
! expect left_real = -0.1139429 +- 1e-3
! expect left_imag = 0.0268991 +- 1e-3
! expect right_real = -0.1139429 +- 1e-3
! expect right_imag = 0.0268991 +- 1e-3
! expect modulus = 0.1435312 +- 1e-3

TITLE 'Periodic heat wave'
COORDINATES cartesian3
VARIABLES u = COMPLEX(ur, ui)
DEFINITIONS
  w = 20
EQUATIONS
  u: div(grad(u)) = COMPLEX(0, w)*u
EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'top' z = 1
BOUNDARIES
  SURFACE 'bottom' VALUE(u) = COMPLEX(cos(2*pi*(x - 0.3)), 0)
  REGION 1
    START (0, 0) LINE TO (1, 0)
    PERIODIC (x - 1, y) LINE TO (1, 1)
    LINE TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(ur) ON y = 0.5 PAINTED
  CONTOUR(u) ON z = 0.1
  TRANSFER(u) FILE 'heat_wave.xfr'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(ur, 0.1, 0.5, 0.2) AS 'inside_real'
    REPORT VAL(ui, 0.1, 0.5, 0.2) AS 'inside_imag'
    REPORT VAL(ur, 0.3, 0.5, 0.1) AS 'crest_real'
    REPORT VAL(ui, 0.3, 0.5, 0.1) AS 'crest_imag'
    REPORT VAL(ur, 0, 0.4, 0.15) AS 'left_real'
    REPORT VAL(ui, 0, 0.4, 0.15) AS 'left_imag'
    REPORT VAL(ur, 1, 0.6, 0.15) AS 'right_real'
    REPORT VAL(ui, 1, 0.6, 0.15) AS 'right_imag'
    REPORT VAL(cabs(u), 0.8, 0.2, 0.3) AS 'modulus'
END
