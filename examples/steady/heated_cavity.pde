! Natural convection in a square cavity heated on its left wall and cooled on its right, the top
! and bottom insulated: the Boussinesq equations by stream function psi and vorticity omega, with
! the speeds (u, v) = (dy(psi), -dx(psi)), in units of the cavity's width and the thermal
! diffusivity, at Prandtl number 0.71 and two Rayleigh numbers, one for each stage. The vorticity
! equation is psi's, since VALUE(psi) holds it on the walls; omega's natural condition is the
! walls' tangential speed, 0.
! Known (de Vahl Davis' benchmark): the mean Nusselt number of the hot wall 1.118 at Ra = 1e3 and
! 2.243 at 1e4; the stream function at the centre 1.174 and 5.071 in size.
! expect nusselt[1] = 1.118 +- 2e-3
! expect nusselt[2] = 2.243 +- 3e-3
! expect psi_mid[1] = -1.174 +- 3e-3
! expect psi_mid[2] = -5.071 +- 8e-3

TITLE 'Heated cavity'
VARIABLES psi, omega, temp
DEFINITIONS
  Ra = STAGED(1e3, 1e4)
  Pr = 0.71
  u = dy(psi)
  v = -dx(psi)
EQUATIONS
  psi: Pr*del2(omega) + Ra*Pr*dx(temp) = u*dx(omega) + v*dy(omega)
  omega: del2(psi) + omega = 0
  temp: del2(temp) = u*dx(temp) + v*dy(temp)
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(psi) = 0 NATURAL(omega) = 0 NATURAL(temp) = 0
    LINE TO (1, 0)
    VALUE(temp) = 0 LINE TO (1, 1)
    NATURAL(temp) = 0 LINE TO (0, 1)
    VALUE(temp) = 1 LABEL 'hot' LINE TO CLOSE ENDLABEL 'hot'
PLOTS
  CONTOUR(temp)
  CONTOUR(psi)
  VECTOR(u, v)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT Ra AS 'Ra'
    REPORT -BINTEGRAL(dx(temp), 'hot') AS 'nusselt'
    REPORT VAL(psi, 0.5, 0.5) AS 'psi_mid'
END
