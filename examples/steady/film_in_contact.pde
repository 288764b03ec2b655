! Two slabs joined through a contact of resistance R = 1, in which a film makes heat q = 2; the
! outer ends are held at 1 and 0 and the other sides are insulated. The film gives half its heat
! to each side, which the condition adds to the flux through the resistance: with the divergence
! on the left with a plus sign, CONTACT(u) = JUMP(u)/R - q/2 (JUMP is this side's value less the
! other side's).
! Exact: u = 1 + 2x/3 in the left slab and 4 (2 - x)/3 in the right one, so 4/3 and 2/3 halfway
! along each; the contact's faces are at 5/3 and 4/3 (1.6666 and 1.3332 a ten-thousandth off
! them); 2/3 of the heat leaves on the left, 4/3 on the right. The right slab is drawn first: on
! the side the two share, the condition written last holds, and here that is the contact.
! expect left = 1.333333 +- 1e-5
! expect right = 0.666667 +- 1e-5
! expect hot_face = 1.6666 +- 1e-5
! expect cold_face = 1.3332 +- 1e-5
! expect out_left = 0.666667 +- 1e-4
! expect out_right = 1.333333 +- 1e-4

TITLE 'Heated film in a contact'
VARIABLES u
DEFINITIONS
  resistance = 1
  q = 2
EQUATIONS
  u: div(grad(u)) = 0
BOUNDARIES
  REGION 'right'
    START (1, 0) LINE TO (2, 0)
    VALUE(u) = 0 LABEL 'right_end' LINE TO (2, 1) ENDLABEL 'right_end'
    NATURAL(u) = 0 LINE TO (1, 1) TO CLOSE
  REGION 'left'
    START (0, 0) LINE TO (1, 0)
    CONTACT(u) = JUMP(u)/resistance - q/2 LINE TO (1, 1)
    NATURAL(u) = 0 LINE TO (0, 1)
    VALUE(u) = 1 LABEL 'left_end' LINE TO CLOSE ENDLABEL 'left_end'
PLOTS
  CONTOUR(u)
  ELEVATION(u) FROM (0, 0.5) TO (2, 0.5)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.5) AS 'left'
    REPORT VAL(u, 1.5, 0.5) AS 'right'
    REPORT VAL(u, 0.9999, 0.5) AS 'hot_face'
    REPORT VAL(u, 1.0001, 0.5) AS 'cold_face'
    REPORT LINE_INTEGRAL(-NORMAL(grad(u)), 'left_end') AS 'out_left'
    REPORT LINE_INTEGRAL(-NORMAL(grad(u)), 'right_end') AS 'out_right'
END
