! A damped wave a, the phasor of a field that diffuses as it oscillates, in a box that repeats
! along x: the wall at x = 1 takes the values of the wall at x = 0. The bottom is driven with
! cos(2 pi x + 1), the top is insulated.
! Exact: a = cos(2 pi x + 1) cosh(q (1 - z))/cosh(q) with q^2 = 4 pi^2 + i.
! expect re1 = -0.2752365 +- 2e-3
! expect im1 = 0.0043819 +- 3e-4
! expect re2 = 0.0418323 +- 2e-3
! expect im2 = -0.0016714 +- 3e-4

TITLE 'Periodic phasor'
COORDINATES cartesian3
VARIABLES a = COMPLEX(ar, ai)
EQUATIONS
  a: div(grad(a)) - COMPLEX(0, 1)*a = 0
EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'top' z = 1
BOUNDARIES
  SURFACE 'bottom' VALUE(a) = COMPLEX(cos(2*pi*x + 1), 0)
  REGION 1
    START (0, 0) LINE TO (1, 0)
    PERIODIC (x - 1, y) LINE TO (1, 0.5)
    LINE TO (0, 0.5) TO CLOSE
PLOTS
  CONTOUR(ar) ON y = 0.25
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(ar, 0.3, 0.25, 0.2) AS 're1'
    REPORT VAL(ai, 0.3, 0.25, 0.2) AS 'im1'
    REPORT VAL(ar, 0.8, 0.1, 0.5) AS 're2'
    REPORT VAL(ai, 0.8, 0.1, 0.5) AS 'im2'
END
