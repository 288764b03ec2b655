! Slow viscous flow in the unit square, stirred by its lid y = 1, which slides along x with the
! speed 16 x^2 (1 - x)^2 (greatest, 1, in the middle; zero at the corners, so the lid meets the
! walls without a jump); the other walls stand still. The pressure is found by the penalty method:
! div(grad(p)) = penalty div(U) keeps div(U) near zero, leaving an error of about mu/penalty in
! the speeds: penalty 1e4 mu puts the centre speed 0.55 % low, 1e5 mu (here) 0.054 %, 9e-5, and
! 1e6 mu 0.004 %, though a system that stiff can defeat the iterative solver.
! Reference (computed for this example, not quoted): the same flow as a stream function psi,
! del2(del2(psi)) = 0 with psi = 0 and its normal slope the wall speed on the walls, solved by
! finite differences (the 13-point stencil, the slopes by ghost points) on grids of 32 and 64
! cells a side, whose second-order errors were removed by Richardson's rule:
! u(0.5, 0.5) = -0.165471 and psi(0.5, 0.5) = -0.0474939 (the two grids alone give -0.164055 and
! -0.165117 for u, so the extrapolation is good to about 1e-5). psi(0.5, 0.5) is the flow between
! the floor and the centre, the integral of u along x = 0.5; the flow across the whole of that
! line is zero.
! expect u_centre = -0.165471 +- 2e-4
! expect psi_centre = -0.0474939 +- 4e-5
! expect net_flow = 0 +- 2e-4
! expect v_centre = 0 +- 1e-6

TITLE 'Lid-driven cavity'
VARIABLES u, v, p
DEFINITIONS
  mu = 1
  penalty = 1e5*mu
  lid = 16*x^2*(1 - x)^2
EQUATIONS
  u: mu*div(grad(u)) - dx(p) = 0
  v: mu*div(grad(v)) - dy(p) = 0
  p: div(grad(p)) = penalty*(dx(u) + dy(v))
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0 VALUE(v) = 0 LINE TO (1, 0) TO (1, 1)
    VALUE(u) = lid LINE TO (0, 1)
    VALUE(u) = 0 LINE TO CLOSE
  FEATURE START 'lower' (0.5, 0) LINE TO (0.5, 0.5)
  FEATURE START 'upper' (0.5, 0.5) LINE TO (0.5, 1)
PLOTS
  CONTOUR(u)
  CONTOUR(p)
  VECTOR(u, v)
  ELEVATION(u) FROM (0.5, 0) TO (0.5, 1)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.5) AS 'u_centre'
    REPORT VAL(v, 0.5, 0.5) AS 'v_centre'
    REPORT LINE_INTEGRAL(u, 'lower') AS 'psi_centre'
    REPORT LINE_INTEGRAL(u, 'lower') + LINE_INTEGRAL(u, 'upper') AS 'net_flow'
END
