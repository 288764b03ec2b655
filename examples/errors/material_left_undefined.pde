! Three blocks in plane stress, each region giving its own Young's modulus; the third region was
! drawn and its modulus forgotten. The message names the modulus and the region that lacks it.
! expect error "E is declared in DEFINITIONS without a value, and Region 3 "rubber", where it is used, gives it none"
! expect error "Line 10 Col 7"

TITLE 'Three blocks, one modulus missing'
VARIABLES u, v
DEFINITIONS
  E  nu = 0.3
  C = E/(1 - nu^2)  G = E/(2*(1 + nu))
  sxx = C*(dx(u) + nu*dy(v))  syy = C*(dy(v) + nu*dx(u))  sxy = G*(dy(u) + dx(v))
EQUATIONS
  u: dx(sxx) + dy(sxy) = 0
  v: dx(sxy) + dy(syy) = 0
BOUNDARIES
  REGION 'steel' E = 200e9
    START (0, 0) VALUE(u) = 0 VALUE(v) = 0 LINE TO (1, 0) NOBC(u) NOBC(v) LINE TO (1, 1) TO (0, 1)
    VALUE(u) = 0 VALUE(v) = 0 LINE TO CLOSE
  REGION 'aluminium' E = 70e9
    START (1, 0) LINE TO (2, 0) TO (2, 1) TO (1, 1) TO CLOSE
  REGION 'rubber'
    START (2, 0) LINE TO (3, 0) LOAD(u) = 1e6 LINE TO (3, 1) NOBC(u) LINE TO (2, 1) TO CLOSE
PLOTS
  CONTOUR(u)
END
