! Seepage into a drain pipe of radius 0.1 laid under a ponded field, drawn in three dimensions:
! Darcy's law with the head h, div(k grad(h)) = 0, the ground y = 0 under water at h = 1, the pipe
! empty (h = 0) and its axis along z at the depth d, one for each stage. The ground's far sides
! are held at the exact head, so that the box of 6 by 3 stands for the half-space below the field.
! Exact (the field of a line source and its image, at depth a = sqrt(d^2 - r0^2) above and below
! the ground): h = 1 + ln(rho1/rho2)/ln(c), with rho1 and rho2 the distances to (0, -a) and (0, a)
! and c = d/r0 + sqrt((d/r0)^2 - 1); the flow into a unit length of pipe 2 pi k/ln(c), 2.099137 at
! d = 1 and 2.740839 at 0.5; the head halfway up above the pipe 0.6307189 and 0.5086880.
! The flux, a gradient at the rim, comes 0.05 percent low, the heads within 6e-4.
! expect q[1] = 2.099137 +- 4e-3
! expect q[2] = 2.740839 +- 5e-3
! expect h_mid[1] = 0.6307189 +- 1e-4
! expect h_mid[2] = 0.5086880 +- 1e-4
! expect worst[1] = 0 +- 2e-3
! expect worst[2] = 0 +- 2e-3

TITLE 'Drain under a ponded field'
COORDINATES cartesian3
VARIABLES h
DEFINITIONS
  k = 1
  d = STAGED(1, 0.5)    ! the depth of the pipe's axis
  r0 = 0.1
  h0 = 1                ! the head of the ponded ground
  hd = 0                ! and of the pipe
  a = sqrt(d^2 - r0^2)
  c = d/r0 + sqrt((d/r0)^2 - 1)
  hexact = h0 + (h0 - hd)/ln(c)*ln(sqrt(x^2 + (y + a)^2)/sqrt(x^2 + (y - a)^2))
EQUATIONS
  h: div(k*grad(h)) = 0
EXTRUSION z = 0, 1
BOUNDARIES
  SURFACE 1 NATURAL(h) = 0
  SURFACE 2 NATURAL(h) = 0
  REGION 1
    START (-3, -3) VALUE(h) = hexact
    LINE TO (3, -3) TO (3, 0)
    VALUE(h) = h0 LINE TO (-3, 0)
    VALUE(h) = hexact LINE TO CLOSE
  EXCLUDE 'drain'
    START 'rim' (r0, -d) VALUE(h) = hd
    ARC (CENTER = 0, -d) ANGLE = 360
PLOTS
  CONTOUR(h) ON z = 0.5 EPS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT SURF_INTEGRAL(NORMAL(-k*grad(h)), 'rim') AS 'q'
    REPORT VAL(h, 0, -d/2, 0.5) AS 'h_mid'
    REPORT GLOBALMAX(abs(h - hexact)) AS 'worst'
END
