! Steady Navier-Stokes flow behind a grid of cylinders at Reynolds number 40, as in
! kovasznay_flow.pde, written by stream function psi and vorticity omega: (u, v) = (dy(psi),
! -dx(psi)) and omega = dx(v) - dy(u) = -del2(psi). The vorticity is carried by the flow and
! spreads by viscosity; that equation holds psi, which VALUE(psi) gives on the walls, and
! del2(psi) + omega = 0 defines omega, with the wall's tangential speed, the normal derivative of
! psi, as its natural condition. No pressure is needed, and the speeds are divergence-free by
! their form. The equation of psi has no second derivative of psi, so it is not upwinded.
! Exact (Kovasznay's solution): with lam = Re/2 - sqrt(Re^2/4 + 4 pi^2) = -0.9637405,
! psi = y - exp(lam x) sin(2 pi y)/(2 pi). At (0.25, 0.25) psi = 0.1249213, at (0, 0.25) u = 1,
! at (0.5, 0.25) v = -0.09473417, and at (-0.25, 0.75) the vorticity is 7.806872. The speeds are
! derivatives of psi, and less accurate than psi itself.
! expect psi_a = 0.1249213 +- 1e-4
! expect u_b = 1 +- 3e-3
! expect v_c = -0.09473417 +- 1e-3
! expect vorticity_d = 7.806872 +- 5e-3
! expect worst_speed = 0 +- 0.02

TITLE 'Kovasznay flow by stream function'
VARIABLES psi, omega
DEFINITIONS
  Re = 40
  nu = 1/Re
  lam = Re/2 - sqrt(Re^2/4 + 4*pi^2)
  psi_exact = y - exp(lam*x)*sin(2*pi*y)/(2*pi)
  u_exact = dy(psi_exact)
  v_exact = -dx(psi_exact)
  u = dy(psi)
  v = -dx(psi)
EQUATIONS
  psi: nu*del2(omega) = u*dx(omega) + v*dy(omega)
  omega: del2(psi) + omega = 0
BOUNDARIES
  REGION 1
    START (-0.5, -0.5) VALUE(psi) = psi_exact NATURAL(omega) = NORMAL(VECTOR(-v_exact, u_exact))
    LINE TO (1, -0.5) TO (1, 1.5) TO (-0.5, 1.5) TO CLOSE
PLOTS
  CONTOUR(psi)
  VECTOR(u, v)
  CONTOUR(omega)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(psi, 0.25, 0.25) AS 'psi_a'
    REPORT VAL(u, 0, 0.25) AS 'u_b'
    REPORT VAL(v, 0.5, 0.25) AS 'v_c'
    REPORT VAL(omega, -0.25, 0.75) AS 'vorticity_d'
    REPORT GLOBALMAX(abs(u - u_exact) + abs(v - v_exact)) AS 'worst_speed'
END
