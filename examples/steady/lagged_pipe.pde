! A steam pipe at 600 K wrapped in lagging, a quarter of its section drawn with insulated cuts.
! The steel and the lagging touch through a contact resistance R (per unit area of the joint),
! and the outside of the lagging radiates to surroundings at 290 K, a loss that grows with the
! fourth power of its temperature.
! Exact: the heat Q per unit length of pipe flows out through three resistances in series,
! ln(r2/r1)/(2 pi k_steel), R/(2 pi r2) and ln(r3/r2)/(2 pi k_lagging), and leaves as
! 2 pi r3 emis sigma (Ts^4 - Tair^4). Solving for the surface temperature Ts (by bisection) gives
! Ts = 357.38032 and Q = 296.25548; the temperature jumps by Q R/(2 pi r2) = 1.5716841 at the
! joint. The heat that enters through the bore, taken from the gradient there, agrees to 1e-5.
! expect steel_face = 599.80897 +- 1e-3
! expect lagging_face = 598.23728 +- 1e-3
! expect middle = 462.59368 +- 1e-3
! expect surface = 357.38032 +- 1e-3
! expect loss = 296.25548 +- 5e-3
! expect supply = 296.25548 +- 0.02

TITLE 'Lagged steam pipe'
VARIABLES T
DEFINITIONS
  k = 45
  R = 2e-3
  emis = 0.9
  sigma = 5.67e-8
  Tair = 290
  Tsteam = 600
  r1 = 0.05  r2 = 0.06  r3 = 0.1
EQUATIONS
  T: div(k*grad(T)) = 0
BOUNDARIES
  REGION 'steel'
    START (r1, 0) LINE TO (r2, 0)
    CONTACT(T) = JUMP(T)/R ARC (CENTER = 0, 0) TO (0, r2)
    NOBC(T) LINE TO (0, r1)
    VALUE(T) = Tsteam LABEL 'bore' ARC (CENTER = 0, 0) TO (r1, 0) ENDLABEL 'bore'
  REGION 'lagging'
    k = 0.1
    START (r2, 0) LINE TO (r3, 0)
    NATURAL(T) = -emis*sigma*(T^4 - Tair^4)
    LABEL 'skin' ARC (CENTER = 0, 0) TO (0, r3) ENDLABEL 'skin'
    NOBC(T) LINE TO (0, r2)
    ARC (CENTER = 0, 0) TO CLOSE
PLOTS
  CONTOUR(T)
  ELEVATION(T) FROM (r1, 0) TO (r3, 0)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(T, r2 - 1e-9, 0) AS 'steel_face'
    REPORT VAL(T, (r2 + 1e-9)/sqrt(2), (r2 + 1e-9)/sqrt(2)) AS 'lagging_face'
    REPORT VAL(T, 0, 0.08) AS 'middle'
    REPORT VAL(T, r3/sqrt(2), r3/sqrt(2)) AS 'surface'
    REPORT 4*BINTEGRAL(emis*sigma*(T^4 - Tair^4), 'skin') AS 'loss'
    REPORT 4*BINTEGRAL(NORMAL(k*grad(T)), 'bore') AS 'supply'
END
