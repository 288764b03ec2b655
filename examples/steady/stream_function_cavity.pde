! Slow viscous flow in the unit square, written by stream function psi and vorticity omega, with
! the speeds (u, v) = (dy(psi), -dx(psi)). The vorticity equation of Stokes flow,
! nu del2(omega) + curl(F) = 0, is the equation of psi, since VALUE(psi) holds it on the walls;
! omega is defined by del2(psi) + omega = 0, whose natural condition is the normal derivative of
! psi: the wall's tangential speed. The lid y = 1 slides with u = (x (1 - x))^2 and the other walls
! stand still, under a body force whose curl makes psi = (x (1 - x))^2 (y^3 - y^2) exactly.
! The system pairs each psi row with no psi term of its own: symmetric, and indefinite, which the
! solver sees by its diagonal and solves as it solves an unsymmetric one.
! Exact: psi = -0.0078125 and omega = -0.1875 at the centre, and u = 0.01171875 at (0.5, 0.75).
! expect centre = -0.0078125 +- 3e-8
! expect vorticity = -0.1875 +- 1e-6
! expect speed = 0.01171875 +- 3e-6
! expect worst = 0 +- 5e-7

TITLE 'Stokes cavity by stream function'
VARIABLES psi, omega
DEFINITIONS
  nu = 1
  psi_exact = (x*(1 - x))^2*(y^3 - y^2)
  curl_force = nu*del2(del2(psi_exact))
  lid = (x*(1 - x))^2
  u = dy(psi)
  v = -dx(psi)
EQUATIONS
  psi: nu*del2(omega) + curl_force = 0
  omega: del2(psi) + omega = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(psi) = 0 NATURAL(omega) = 0
    LINE TO (1, 0) TO (1, 1)
    NATURAL(omega) = lid
    LINE TO (0, 1)
    NATURAL(omega) = 0
    LINE TO CLOSE
PLOTS
  CONTOUR(psi)
  VECTOR(u, v)
  CONTOUR(omega)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(psi, 0.5, 0.5) AS 'centre'
    REPORT VAL(omega, 0.5, 0.5) AS 'vorticity'
    REPORT VAL(u, 0.5, 0.75) AS 'speed'
    REPORT GLOBALMAX(abs(psi - psi_exact)) AS 'worst'
END
