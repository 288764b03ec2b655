! A thin disk of radius b = 2, cooled evenly inside and held at 4 on its rim, so that its
! temperature is temp = r^2; the rim is free to move. The temperature is solved first; THEN the
! plane stress that its expansion causes is solved in that temperature field. A quarter of the
! disk is drawn, with rollers on the two cuts through the centre (u = 0 on x = 0, v = 0 on y = 0).
! Exact (a free disk whose temperature varies with r alone): the stresses are
! srr = alpha E (b^2 - r^2)/4 and stt = alpha E (b^2 - 3 r^2)/4, and the radial displacement is
! ur = alpha r ((1 - nu) b^2 + (1 + nu) r^2)/4: 0.00190919 at r = sqrt(2), 0.004 on the rim.
! The centre is stressed 0.1 in every direction, srr at r = 1 is 0.075, and the rim's hoop
! stress is -0.2. The elements reproduce these fields but for the rim, which is curved: the
! temperature is off by 6e-8 at most, the displacement by 2e-10, and the hoop stress on the rim,
! a derivative taken on it, by 1e-6.
! expect temp_mid = 1 +- 1e-9
! expect ur_mid = 0.001909188 +- 1e-9
! expect ur_rim = 0.004 +- 1e-9
! expect radial = 0.075 +- 1e-7
! expect hoop_rim = -0.2 +- 5e-6
! expect centre = 0.1 +- 1e-7
! expect worst_temp = 0 +- 3e-7
! expect worst_ur = 0 +- 1e-9

TITLE 'Disk with a warm rim'
VARIABLES temp, u, v
DEFINITIONS
  young = 100  nu = 0.3  alpha = 1e-3  b = 2
  shear = young/(2*(1 + nu))  stiffness = young/(1 - nu^2)
  strain = (1 + nu)*alpha*temp  { the thermal strain, times 1 + nu for plane stress }
  sxx = stiffness*(dx(u) + nu*dy(v) - strain)
  syy = stiffness*(dy(v) + nu*dx(u) - strain)
  sxy = shear*(dy(u) + dx(v))
  r = sqrt(x^2 + y^2)
  ur = (u*x + v*y)/r
  srr = (sxx*x^2 + syy*y^2 + 2*sxy*x*y)/r^2
  stt = (sxx*y^2 + syy*x^2 - 2*sxy*x*y)/r^2
EQUATIONS
  temp: div(grad(temp)) = 4
  THEN
  u: dx(sxx) + dy(sxy) = 0
  v: dx(sxy) + dy(syy) = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(v) = 0 LINE TO (b, 0)
    NOBC(v) VALUE(temp) = b^2 ARC (CENTER = 0, 0) ANGLE = 90
    NOBC(temp) VALUE(u) = 0 LINE TO CLOSE
PLOTS
  CONTOUR(temp)
  CONTOUR(stt)
  GRID(x + 100*u, y + 100*v)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(temp, 0.6, 0.8) AS 'temp_mid'
    REPORT VAL(ur, 1, 1) AS 'ur_mid'
    REPORT VAL(ur, b, 0) AS 'ur_rim'
    REPORT VAL(srr, 0.6, 0.8) AS 'radial'
    REPORT VAL(stt, 0, b) AS 'hoop_rim'
    REPORT VAL(sxx, 0, 0) AS 'centre'
    REPORT GLOBALMAX(abs(temp - r^2)) AS 'worst_temp'
    REPORT GLOBALMAX(abs(ur - alpha*r*((1 - nu)*b^2 + (1 + nu)*r^2)/4)) AS 'worst_ur'
END
