! The Stokes cavity by stream function and vorticity with no VALUE on psi: nothing fixes psi's
! constant, and the psi equations add up to 0 = the integral of the source, which is -2 here, so
! no solution exists. psi and omega share one part of the unknowns; psi's own rows
! are judged alone, and the run is refused, where it used to return psi near -3.8e25 as a success.
! expect error "A variable that no condition fixes has sources that do not balance."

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
    START (0, 0) NATURAL(psi) = 0 NATURAL(omega) = 0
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
