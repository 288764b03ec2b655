! Two blocks, cold at first, warmed through an imperfect contact by a heater on the left face that
! comes up to temperature 1 over the first 0.1 s (a sudden step would be hard on the time steps).
! At steady state the resistances 1, 0.5 (the contact) and 0.5 add up to 2, so the flux is 1/2,
! and the temperature falls by 1/2 at each of them. At any time the heat stored in the hot block is
! the heat that crossed its boundary; the time integral of the flux is a sum over the steps, so it
! is only as good as the steps are short.
! A path drawn round the cold block has length 4, its side along the contact included once; the
! flux out of the cold block alone is taken by naming the block after the path.
! expect left_middle = 0.75 +- 2e-3
! expect hot_side = 0.5 +- 2e-3
! expect cold_side = 0.25 +- 2e-3
! expect right_middle = 0.125 +- 2e-3
! expect flux_in = -0.5 +- 2e-3
! expect stored = 0.75 +- 2e-3
! expect balance = 0 +- 0.01
! expect cold_perimeter = 4 +- 1e-6
! expect cold_net_flux = 0 +- 2e-3

TITLE 'Warming through a contact'
VARIABLES u(threshold = 0.01)   ! u starts at zero: its scale is given
DEFINITIONS
  k = 1
  resistance = 0.5
INITIAL VALUES u = 0
EQUATIONS
  u: div(k*grad(u)) = dt(u)
BOUNDARIES
  REGION 'hot'
    START 'hot_rim' (0, 0) LINE TO (1, 0)
    CONTACT(u) = JUMP(u)/resistance LINE TO (1, 1)
    NOBC(u) LINE TO (0, 1)
    VALUE(u) = URAMP(t, t - 0.1) LINE TO CLOSE
  REGION 'cold' k = 2
    START 'cold_rim' (2, 1) LINE TO (1, 1) TO (1, 0) TO (2, 0)
    VALUE(u) = 0 LINE TO CLOSE
TIME 0 TO 10
PLOTS
  FOR t = 10
  CONTOUR(u)
  ELEVATION(u) FROM (0, 0.5) TO (2, 0.5)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.5) AS 'left_middle'
    REPORT VAL(u, 0.999, 0.5) AS 'hot_side'
    REPORT VAL(u, 1.001, 0.5) AS 'cold_side'
    REPORT VAL(u, 1.5, 0.5) AS 'right_middle'
    REPORT VAL(k*dx(u), 0, 0.5) AS 'flux_in'
    REPORT INTEGRAL(u, 'hot') AS 'stored'
    REPORT INTEGRAL(u, 'hot') - TINTEGRAL(LINE_INTEGRAL(NORMAL(k*grad(u)), 'hot_rim')) AS 'balance'
    REPORT LINE_INTEGRAL(1, 'cold_rim') AS 'cold_perimeter'
    REPORT LINE_INTEGRAL(NORMAL(k*grad(u)), 'cold_rim', 'cold') AS 'cold_net_flux'
HISTORIES
  HISTORY(u) AT (0.5, 0.5) (1.5, 0.5)
END
