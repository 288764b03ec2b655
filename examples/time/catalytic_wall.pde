! A species fed at c = 1 through the left side of a channel 1 long and 1/2 wide diffuses (D = 1),
! decays in the bulk at the rate kr c (kr = 4) and is taken up by a catalytic wall at the right
! end at the rate ks c^2 per unit of its length (ks = 2); the other sides are closed. Started at
! c = 1 - x, it settles in its steady state by t = 5. The divergence stands on the right of the
! equation, so NATURAL gives the flux out of the channel, and the uptake is NATURAL(c) = ks c^2:
! written -ks c^2, as for a divergence on the left, the wall would make the species the more the
! more there is, and the run stops where the values run away (the message names the wall's corner
! and the time).
! Exact (steady, one-dimensional): c = cosh(2x) + B sinh(2x), with c'(1) = -ks c(1)^2 a quadratic
! for B whose root with c(1) > 0 is B = -0.9768221: c(1) = 0.2193982, c(1/2) = 0.3951181. Per
! width 1/2 the wall takes 0.0481356 and the bulk 0.9286865, which add up to the feed -D c'(0)/2 =
! 0.9768221.
! expect wall = 0.2193982 +- 1e-5
! expect middle = 0.3951181 +- 1e-5
! expect taken_by_wall = 0.0481356 +- 1e-5
! expect taken_by_bulk = 0.9286865 +- 1e-5
! expect fed = 0.9768221 +- 3e-5

TITLE 'Channel with a catalytic wall'
VARIABLES c
DEFINITIONS
  D = 1
  kr = 4
  ks = 2
INITIAL VALUES c = 1 - x
EQUATIONS
  c: dt(c) = D*div(grad(c)) - kr*c
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0)
    LABEL 'wall' NATURAL(c) = ks*c^2 LINE TO (1, 0.5) ENDLABEL 'wall'
    NATURAL(c) = 0 LINE TO (0, 0.5)
    LABEL 'inlet' VALUE(c) = 1 LINE TO CLOSE
TIME 0 TO 5
PLOTS
  FOR t = 5
  CONTOUR(c)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(c, 1, 0.25) AS 'wall'
    REPORT VAL(c, 0.5, 0.1) AS 'middle'
    REPORT LINE_INTEGRAL(ks*c^2, 'wall') AS 'taken_by_wall'
    REPORT INTEGRAL(kr*c) AS 'taken_by_bulk'
    REPORT LINE_INTEGRAL(D*NORMAL(grad(c)), 'inlet') AS 'fed'
END
