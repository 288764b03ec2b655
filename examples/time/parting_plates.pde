! A plate capacitor whose upper plate, at potential 10, draws away from the grounded lower one at
! speed 1/2; the gap, 2 wide, starts 1 high and its sides are free of charge. The mesh moves with
! the plate, and the field is solved anew at every step, a quasi-static field between moving
! walls. Its history is kept at two points and the charge on the moving plate with it.
! Exact: the potential is 10 y/d with d = 1 + t/2, so the field -dy(phi) is -10/d everywhere
! between the plates (it points down, away from the plate): -8 at t = 0.5 and -6.666667 at t = 1.
! The charge on the plate, eps times the size of the field times its width 2, is 20/d = 13.333333
! at t = 1 (with eps = 1). At t = 1 the point (1, 1.25), outside the gap at the start,
! holds 10 (1.25)/1.5 = 8.333333.
! expect field[1] = -8 +- 2e-3
! expect field[2] = -6.666667 +- 2e-3
! expect charge[2] = 13.333333 +- 5e-3
! expect above[2] = 8.333333 +- 2e-3
! expect gap[2] = 1.5 +- 1e-6
! expect e1 = -6.666667 +- 2e-3
! expect e2 = -6.666667 +- 2e-3

TITLE 'Parting plates'
VARIABLES
  phi
  ym = MOVE(y)
DEFINITIONS
  eps = 1
  V = 10
  field = -dy(phi)
EQUATIONS
  phi: div(eps*grad(phi)) = 0
  ym: div(grad(ym)) = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(phi) = 0 VELOCITY(ym) = 0 LINE TO (2, 0)
    NOBC(phi) NOBC(ym) LINE TO (2, 1)
    VALUE(phi) = V VELOCITY(ym) = 0.5 LABEL 'plate' LINE TO (0, 1) ENDLABEL 'plate'
    NOBC(phi) NOBC(ym) LINE TO CLOSE
TIME 0 TO 1
PLOTS
  FOR t = 0.5, 1
  GRID(x, y)
  CONTOUR(phi)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(field, 1, 0.5) AS 'field'
    REPORT BINTEGRAL(eps*NORMAL(grad(phi)), 'plate') AS 'charge'
    REPORT VAL(phi, 1, 1.25) AS 'above'
    REPORT INTEGRAL(1)/2 AS 'gap'
HISTORIES
  HISTORY(field) AT (0.5, 0.5) (1.5, 0.2) EXPORT FILE 'result_history.txt' FORMAT 't= #t e1= #1 e2= #2'
  HISTORY(BINTEGRAL(eps*NORMAL(grad(phi)), 'plate'))
END
