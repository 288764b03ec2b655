! Flow in a square cavity driven by its lid, which slides along x at speed 1, at Reynolds number
! 100. The flow is written by its stream function psi, with the speeds u = dy(psi) and
! v = -dx(psi), and its vorticity omega, which the flow carries and spreads:
! del2(omega)/Re = u dx(omega) + v dy(omega). That is the equation of psi, since VALUE(psi) = 0
! holds it on the walls; omega is defined by del2(psi) + omega = 0, whose natural condition is
! the slope of psi across the wall, the wall's own speed: 1 on the lid, 0 on the others. The lid
! meets the still side walls with a jump of speed, at the top corners.
! Reference (Botella and Peyret, 1998, spectral): along x = 0.5 the least u is -0.2140424, at
! y = 0.4581; along y = 0.5 v rises to 0.1795728 at x = 0.2370 and falls to -0.2538030 at
! x = 0.8104. The centre of the eddy holds psi = -0.103423 (Ghia, Ghia and Shin, 1982).
! expect u_least = -0.2140424 +- 1e-3
! expect v_greatest = 0.1795728 +- 1e-3
! expect v_least = -0.2538030 +- 1e-3
! expect eddy = -0.103423 +- 3e-4

TITLE 'Lid-driven cavity at Re 100'
VARIABLES psi, omega
DEFINITIONS
  Re = 100
  u = dy(psi)
  v = -dx(psi)
EQUATIONS
  psi: del2(omega)/Re = u*dx(omega) + v*dy(omega)
  omega: del2(psi) + omega = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(psi) = 0 NATURAL(omega) = 0
    LINE TO (1, 0) TO (1, 1)
    NATURAL(omega) = 1
    LINE TO (0, 1)
    NATURAL(omega) = 0
    LINE TO CLOSE
PLOTS
  CONTOUR(psi)
  VECTOR(u, v) NORM
  ELEVATION(u) FROM (0.5, 0) TO (0.5, 1)
  ELEVATION(v) FROM (0, 0.5) TO (1, 0.5)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.4581) AS 'u_least'
    REPORT VAL(v, 0.2370, 0.5) AS 'v_greatest'
    REPORT VAL(v, 0.8104, 0.5) AS 'v_least'
    REPORT GLOBALMIN(psi) AS 'eddy'
END
