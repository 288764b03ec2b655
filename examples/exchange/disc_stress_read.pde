! The thermal stresses of the heated disc of disc_heat_write.pde, whose temperature this script
! reads from the transfer file that one writes. The disc is thin and free (plane stress), with
! E = 1, nu = 0.3 and an expansion coefficient of 1; a point at the centre and one on the rim
! hold it in place without restraint.
! Exact, for temp = 1 - r^2 in a free disc (the classical plane stress solution): the radial
! stress is -(1 - r^2)/4, the hoop stress (3 r^2 - 1)/4, and the radial displacement
! (1 + nu)(r/2 - r^3/4) + (1 - nu) r/4: 0.5 at the rim, 0.371875 at r = 0.5.
! after disc_heat_write.pde
! expect centre_stress = -0.25 +- 2e-3
! expect radial_half = -0.1875 +- 2e-3
! expect hoop_half = -0.0625 +- 2e-3
! expect hoop_rim = 0.5 +- 3e-3
! expect rim = 0.5 +- 1e-3
! expect half = 0.371875 +- 1e-3
TITLE 'Thermal stresses of a disc'
VARIABLES u, v
DEFINITIONS
  TRANSFER('disc_heat_write_output/disc_temp.xfr', temp)
  young = 1
  nu = 0.3
  alpha = 1
  c = young/(1 - nu^2)
  thermal = young*alpha*temp/(1 - nu)
  sx = c*(dx(u) + nu*dy(v)) - thermal
  sy = c*(nu*dx(u) + dy(v)) - thermal
  sxy = young/(2*(1 + nu))*(dy(u) + dx(v))
  rr = sqrt(x^2 + y^2)
  radial = (x^2*sx + 2*x*y*sxy + y^2*sy)/rr^2
  hoop = (y^2*sx - 2*x*y*sxy + x^2*sy)/rr^2
EQUATIONS
  u: dx(sx) + dy(sxy) = 0
  v: dx(sxy) + dy(sy) = 0
BOUNDARIES
  REGION 'disc'
    START (1, 0) POINT VALUE(v) = 0
    LOAD(u) = 0 LOAD(v) = 0
    ARC (CENTER = 0, 0) ANGLE = 360
    NODE POINT (0, 0) POINT VALUE(u) = 0 POINT VALUE(v) = 0
PLOTS
  CONTOUR(radial)
  CONTOUR(hoop)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(sx, 0, 0) AS 'centre_stress'
    REPORT VAL(radial, 0.3, 0.4) AS 'radial_half'
    REPORT VAL(hoop, 0.3, 0.4) AS 'hoop_half'
    REPORT VAL(hoop, 0, 1) AS 'hoop_rim'
    REPORT VAL(u, 1, 0) AS 'rim'
    REPORT VAL(sqrt(u^2 + v^2), -0.3, 0.4) AS 'half'
END
