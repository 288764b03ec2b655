! The heat wave of examples/exchange/periodic_heat_wave.pde, read back from its transfer file by a
! script that solves nothing. The file holds the complex amplitude as two fields, its real and
! imaginary parts, which take the names given here in that order.
! Exact: u = cos(2 pi (x - 0.3)) cosh(q (1 - z))/cosh(q), q^2 = 4 pi^2 + 20 i: at (0.1, 0.5, 0.2)
! u = 0.0806987 - 0.0257714i; the mean square of the swing over the block, the integral of |u|^2
! (half of it from cos^2, the rest from the integral of |cosh(q (1 - z))|^2 over z), is 0.0386373.
! after periodic_heat_wave.pde
! expect read_real = 0.0806987 +- 1e-3
! expect read_imag = -0.0257714 +- 1e-3
! expect mean_square = 0.0386373 +- 3e-4

TITLE 'Heat wave read back'
COORDINATES cartesian3
DEFINITIONS
  TRANSFER('periodic_heat_wave_output/heat_wave.xfr', wr, wi)
EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'top' z = 1
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(wr) ON y = 0.5
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(wr, 0.1, 0.5, 0.2) AS 'read_real'
    REPORT VAL(wi, 0.1, 0.5, 0.2) AS 'read_imag'
    REPORT INTEGRAL(wr^2 + wi^2) AS 'mean_square'
END
