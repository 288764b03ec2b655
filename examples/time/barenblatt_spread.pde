! A mound spreading by the porous-medium equation in the plane, dt(u) = div(grad(u^2)), as a gas
! in rock or a thin viscous film under gravity: its diffusivity 2u vanishes with u, so the mound
! has an edge that moves at finite speed. It starts at t = 1 as Barenblatt's self-similar profile
! and is solved on a quarter of the plane, insulated on the axes by symmetry and far from the edge.
! Exact (Barenblatt): u = (1 - r^2/(16 sqrt(t)))/sqrt(t) inside the edge r = 4 t^(1/4), 0 outside;
! at t = 2 the top is 1/sqrt(2) = 0.7071068, u = 0.3535534 at r^2 = 8 sqrt(2) (x = y = 2.378414)
! and 0.07429428 at (4.5, 0), the edge is at r = 4.756828, and the mass on the quarter stays 2 pi.
! The mesh is refined along the moving edge, where the slope of u breaks; the starting values
! cost 1.2e-4 of the mass, and u dips some 2e-3 below zero just ahead of the edge.
! expect top[1] = 1 +- 1e-6
! expect top[2] = 0.7071068 +- 1e-3
! expect half[2] = 0.3535534 +- 1e-3
! expect near_edge[2] = 0.07429428 +- 1e-3
! expect beyond[2] = 0 +- 1e-3
! expect mass[1] = 6.283185 +- 5e-4
! expect mass[2] = 6.283185 +- 5e-4

TITLE 'Barenblatt mound spreading'
VARIABLES u(threshold = 0.01)
DEFINITIONS
  rr = x^2 + y^2
  exact = MAX(0, 1 - rr/(16*sqrt(t)))/sqrt(t)
INITIAL VALUES u = MAX(0, 1 - rr/16)
EQUATIONS
  u: dt(u) = div(grad(u^2))
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (6, 0) TO (6, 6) TO (0, 6) TO CLOSE
TIME 1 TO 2
PLOTS
  FOR t = 1, 2
  CONTOUR(u)
  ELEVATION(u, exact) FROM (0, 0) TO (6, 0)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0, 0) AS 'top'
    REPORT VAL(u, 2.378414, 2.378414) AS 'half'
    REPORT VAL(u, 4.5, 0) AS 'near_edge'
    REPORT VAL(u, 5, 0) AS 'beyond'
    REPORT INTEGRAL(u) AS 'mass'
END
