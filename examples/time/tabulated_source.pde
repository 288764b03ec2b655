! A strip 0 < x < 1, cold at first, heated by a source read from a table file, rising_source.tbl,
! which samples 6 x every 0.1 along x; between its points the table is interpolated linearly, so
! it gives the source 6 x exactly. The ends x = 0 and x = 1 stay at 0 and the long sides are
! insulated, so the heat flows along x alone. The run starts from zero, so u needs a THRESHOLD.
! Exact (the series of the strip's modes): u = x - x^3 - sum over n of
! 12 (-1)^(n+1)/(n pi)^3 exp(-n^2 pi^2 t) sin(n pi x), which settles to x - x^3.
! At t = 0.05, 0.2 and 1: u(0.5) = 0.1388949, 0.3212388 and 0.3749800; u(0.25) = 0.0739048,
! 0.1963781 and 0.2343608; the heat held, the integral of u over the strip of width 0.2, is
! 0.0199095, 0.0431549 and 0.0499975 (0.05 once settled). The time steps leave errors of up to
! 7e-4 on the way, at t = 0.2, and 6e-5 at the end.
! needs rising_source.tbl
! expect mid[1] = 0.1388949 +- 6e-5
! expect mid[2] = 0.3212388 +- 2e-3
! expect mid[3] = 0.3749800 +- 2e-4
! expect quarter[1] = 0.0739048 +- 1.5e-4
! expect quarter[2] = 0.1963781 +- 1.5e-3
! expect quarter[3] = 0.2343608 +- 1.5e-4
! expect heat[1] = 0.0199095 +- 3e-5
! expect heat[2] = 0.0431549 +- 3e-4
! expect heat[3] = 0.0499975 +- 3e-5

TITLE 'Strip heated by a tabulated source'
VARIABLES u(THRESHOLD = 0.01)
DEFINITIONS
  source = TABLE('rising_source.tbl')
INITIAL VALUES u = 0
EQUATIONS
  u: dt(u) = div(grad(u)) + source
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0)
    VALUE(u) = 0 LINE TO (1, 0.2)
    NOBC(u) LINE TO (0, 0.2)
    VALUE(u) = 0 LINE TO CLOSE
TIME 0 TO 1
PLOTS
  FOR t = 0.05, 0.2, 1
  ELEVATION(u, source/6) FROM (0, 0.1) TO (1, 0.1)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.1) AS 'mid'
    REPORT VAL(u, 0.25, 0.1) AS 'quarter'
    REPORT INTEGRAL(u) AS 'heat'
HISTORIES
  HISTORY(u) AT (0.5, 0.1)
END
