! Two plates that do not touch, each heated evenly: the left one is held at 0 on its rim, the
! right one is insulated all round. The VALUE on the left does not reach the right plate, whose
! level nothing fixes and whose heat has nowhere to go. The message says so.
! expect error "Nothing fixes the level of U over a part of the domain that nothing joins to the rest (a VALUE on a boundary of that part would), and its sources and boundary fluxes there do not add up to zero."

TITLE 'Plates apart'
VARIABLES u
EQUATIONS
  u: div(grad(u)) + 1 = 0
BOUNDARIES
  REGION 'held'
    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
  REGION 'insulated'
    START (2, 0) NATURAL(u) = 0 LINE TO (3, 0) TO (3, 1) TO (2, 1) TO CLOSE
PLOTS
  CONTOUR(u)
END
