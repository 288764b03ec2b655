! A large plate with a round hole of radius a = 1, pulled along x by a stress S = 1 far away, in
! plane stress. A quarter of it, 0 < x, y < 4, is solved: the two cuts through the centre are
! lines of symmetry (u = 0 on x = 0, v = 0 on y = 0, no shear on either), the hole is free, and the
! outer sides carry the tractions of the infinite plate, so that the quarter is cut out of it
! exactly. With the equations written as div(stress) = 0, LOAD(u) is the x component of the
! traction that the outside puts on the plate: sxx nx + sxy ny.
! Exact (Kirsch): in polar coordinates about the hole,
!   sxx = S (1 - a^2/r^2 (3/2 cos 2th + cos 4th) + 3/2 a^4/r^4 cos 4th),
!   syy = -S (a^2/r^2 (1/2 cos 2th - cos 4th) + 3/2 a^4/r^4 cos 4th),
!   sxy = -S (a^2/r^2 (1/2 sin 2th + sin 4th) - 3/2 a^4/r^4 sin 4th).
! At the top of the hole sxx is three times the pull, 3; at its side syy = -1; at r = 2 above the
! centre sxx = 1 + 1/8 + 3/32 = 1.21875. Along the cut x = 0 the stress carries
! S (3 + (1 - a^2/16)/2 + (1 - a^4/256)/2) = 3.8671875, and the area is 16 - pi/4.
! The stresses are derivatives of the displacements and converge an order more slowly; the
! largest error, where the hole meets the line y = 0, is about 3e-2 of S.
! expect top = 3 +- 1e-3
! expect side = -1 +- 0.02
! expect above = 1.21875 +- 4e-4
! expect ligament = 3.8671875 +- 2e-3
! expect area = 15.214602 +- 1e-5
! expect worst = 0 +- 0.06

TITLE 'Plate with a hole'
VARIABLES u, v
DEFINITIONS
  young = 200  nu = 0.3  S = 1  a = 1
  shear = young/(2*(1 + nu))  stiffness = young/(1 - nu^2)
  sxx = stiffness*(dx(u) + nu*dy(v))
  syy = stiffness*(dy(v) + nu*dx(u))
  sxy = shear*(dy(u) + dx(v))
  r = sqrt(x^2 + y^2)  th = atan2(y, x)
  kirsch_xx = S*(1 - a^2/r^2*(1.5*cos(2*th) + cos(4*th)) + 1.5*a^4/r^4*cos(4*th))
  kirsch_yy = -S*(a^2/r^2*(0.5*cos(2*th) - cos(4*th)) + 1.5*a^4/r^4*cos(4*th))
  kirsch_xy = -S*(a^2/r^2*(0.5*sin(2*th) + sin(4*th)) - 1.5*a^4/r^4*sin(4*th))
EQUATIONS
  u: dx(sxx) + dy(sxy) = 0
  v: dx(sxy) + dy(syy) = 0
BOUNDARIES
  REGION 1
    START (a, 0) VALUE(v) = 0 LOAD(u) = 0 LINE TO (4, 0)
    NOBC(v) LOAD(u) = kirsch_xx LOAD(v) = kirsch_xy LINE TO (4, 4)
    LOAD(u) = kirsch_xy LOAD(v) = kirsch_yy LINE TO (0, 4)
    VALUE(u) = 0 LOAD(v) = 0 LABEL 'ligament' LINE TO (0, a) ENDLABEL 'ligament'
    NOBC(u) NOBC(v) ARC (CENTER = 0, 0) ANGLE = -90
PLOTS
  CONTOUR(sxx)
  CONTOUR(sxx - kirsch_xx)
  GRID(x + 20*u, y + 20*v)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(sxx, 0, a) AS 'top'
    REPORT VAL(syy, a, 0) AS 'side'
    REPORT VAL(sxx, 0, 2) AS 'above'
    REPORT LINE_INTEGRAL(sxx, 'ligament') AS 'ligament'
    REPORT INTEGRAL(1) AS 'area'
    REPORT GLOBALMAX(abs(sxx - kirsch_xx)) AS 'worst'
END
