! Heat flows out through two coaxial shells, 1 < r < 2 of conductivity 1 and 2 < r < 3 of
! conductivity 2, with a contact resistance between them that takes three values in turn. The
! inner face is at 1, the outer at 0, the ends are insulated.
! Exact: the flux per area is C/r with C = 1/(ln 2 + rc/2 + ln(3/2)/2); u(1.5) = 1 - C ln 1.5,
! u(2.5) = C ln(1.2)/2, and the heat through a unit height is 2 pi C.
! expect inner[1] = 0.6461539 +- 1e-3
! expect inner[2] = 0.7095272 +- 1e-3
! expect inner[3] = 0.7861335 +- 1e-3
! expect outer[1] = 0.0795553 +- 1e-3
! expect outer[3] = 0.0480836 +- 1e-3
! expect heat[1] = 5.483285 +- 5e-3
! expect heat[3] = 3.314127 +- 5e-3

TITLE 'Staged shell contact'
COORDINATES ycylinder('r', 'z')
SELECT stages = 3
VARIABLES u
DEFINITIONS
  k = 1
  rc = STAGED(0.5, 1, 2)
EQUATIONS
  u: div(k*grad(u)) = 0
BOUNDARIES
  REGION 'inner'
    START (1, 0) LINE TO (2, 0)
    CONTACT(u) = JUMP(u)/rc LINE TO (2, 1)
    NOBC(u) LINE TO (1, 1)
    VALUE(u) = 1 LABEL 'hot' LINE TO CLOSE ENDLABEL 'hot'
  REGION 'outer' k = 2
    START (2, 0) LINE TO (3, 0)
    VALUE(u) = 0 LINE TO (3, 1)
    NOBC(u) LINE TO (2, 1) TO CLOSE
PLOTS
  ELEVATION(u) FROM (1, 0.5) TO (3, 0.5)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 1.5, 0.5) AS 'inner'
    REPORT VAL(u, 2.5, 0.5) AS 'outer'
    REPORT SINTEGRAL(k*NORMAL(grad(u)), 'hot') AS 'heat'
END
