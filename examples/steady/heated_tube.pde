! A long tube, 1 < r < 2, warmer inside than out: the bore is held at 100 degrees above the rim,
! and the heat that flows through the wall strains it. Drawn in the (r, z) plane with the axis
! along y; its ends slide between two rigid walls, so it is in plane strain. The temperature and
! the displacements are solved together, the thermal strain alpha*temp entering every normal
! stress as -beta*temp with beta = E alpha/(1 - 2 nu). The first stage has no load; the second
! adds an internal pressure p = 0.1, whose stresses add to the thermal ones.
! Exact: temp = 100 ln(2/r)/ln 2. In plane strain the radial displacement is
! u = (1 + nu)/(1 - nu) alpha/r * int_1^r temp s ds + C1 r + C2/r, with C1 and C2 set by a free
! rim and by srr = -p on the bore; the hoop stress at the bore is, without pressure,
! E alpha 100/(2 (1 - nu) ln 2) (1 - 2 b^2/(b^2 - a^2) ln 2) = -0.2098237. The pressure adds the
! Lame terms: (1 + nu)/E ((1 - 2 nu) A r + B/r) with A = p/3, B = 4p/3. The axial force is
! 2 pi times the integral of szz r dr across the wall.
! Stage 1: u = 6.053021e-4, 1.168325e-3 and 1.210604e-3 at r = 1, 1.5 and 2; hoop stress
! -0.2098237 at the bore and 0.1330334 at the rim; srr = -0.02670484 and szz = -0.1023885 at
! r = 1.5; axial force -0.8776674. Stage 2: u = 1.558635e-3, 1.876103e-3 and 1.817271e-3; hoop
! stress -0.04315704 and 0.1997001; srr = -0.05263077 and szz = -0.08238854; axial force
! -0.6891719. The temperature midway is 41.50375 in both.
! expect temp_middle[1] = 41.50375 +- 1e-4
! expect bore[1] = 6.053021e-4 +- 2e-9
! expect middle[1] = 1.168325e-3 +- 2e-9
! expect rim[1] = 1.210604e-3 +- 2e-9
! expect hoop_bore[1] = -0.2098237 +- 2e-5
! expect hoop_rim[1] = 0.1330334 +- 2e-5
! expect radial_middle[1] = -0.02670484 +- 2e-6
! expect axial_middle[1] = -0.1023885 +- 2e-6
! expect axial_force[1] = -0.8776674 +- 2e-5
! expect bore[2] = 1.558635e-3 +- 2e-9
! expect middle[2] = 1.876103e-3 +- 2e-9
! expect rim[2] = 1.817271e-3 +- 2e-9
! expect hoop_bore[2] = -0.04315704 +- 2e-5
! expect hoop_rim[2] = 0.1997001 +- 2e-5
! expect radial_middle[2] = -0.05263077 +- 2e-6
! expect axial_middle[2] = -0.08238854 +- 2e-6
! expect axial_force[2] = -0.6891719 +- 2e-5

TITLE 'Heated tube in plane strain'
COORDINATES ycylinder('r', 'z')
VARIABLES temp, u, w(THRESHOLD = 1e-6)
DEFINITIONS
  young = 200
  nu = 0.3
  alpha = 1.2e-5
  t_bore = 100
  p = STAGED(0, 0.1)
  lam = young*nu/((1 + nu)*(1 - 2*nu))
  mu = young/(2*(1 + nu))
  beta = (3*lam + 2*mu)*alpha
  err = dr(u)
  ett = u/r
  ezz = dz(w)
  erz = (dz(u) + dr(w))/2
  srr = lam*(err + ett + ezz) + 2*mu*err - beta*temp
  stt = lam*(err + ett + ezz) + 2*mu*ett - beta*temp
  szz = lam*(err + ett + ezz) + 2*mu*ezz - beta*temp
  srz = 2*mu*erz
EQUATIONS
  temp: div(grad(temp)) = 0
  u: div(srr, srz) - stt/r = 0
  w: div(srz, szz) = 0
BOUNDARIES
  REGION 1
    START (1, 0) VALUE(w) = 0 LOAD(u) = 0 NATURAL(temp) = 0
    LINE TO (2, 0)
    LOAD(u) = 0 LOAD(w) = 0 VALUE(temp) = 0
    LINE TO (2, 1)
    VALUE(w) = 0 LOAD(u) = 0 NATURAL(temp) = 0
    LINE TO (1, 1)
    LOAD(u) = p LOAD(w) = 0 VALUE(temp) = t_bore
    LINE TO CLOSE
PLOTS
  CONTOUR(temp)
  ELEVATION(srr, stt, szz) FROM (1, 0.5) TO (2, 0.5)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(temp, 1.5, 0.5) AS 'temp_middle'
    REPORT VAL(u, 1, 0.5) AS 'bore'
    REPORT VAL(u, 1.5, 0.5) AS 'middle'
    REPORT VAL(u, 2, 0.5) AS 'rim'
    REPORT VAL(stt, 1, 0.5) AS 'hoop_bore'
    REPORT VAL(stt, 2, 0.5) AS 'hoop_rim'
    REPORT VAL(srr, 1.5, 0.5) AS 'radial_middle'
    REPORT VAL(szz, 1.5, 0.5) AS 'axial_middle'
    REPORT INTEGRAL(szz) AS 'axial_force'
END
