! Two blocks in plane strain, glued by a thin soft layer that is not meshed: the layer is a
! CONTACT condition on the boundary between them, a traction that grows with the jump of the
! lengthwise displacement, stiffness*JUMP(u). The left end slides on a wall, the right end is
! pulled with the traction 1, the sides are free. Three stages stiffen the layer from 10 to 1000.
! The stress is 1 everywhere, and each block stretches as in uniaxial stress. The sideways
! displacement v stays continuous, since its NOBC gives it no condition there.
! Exact: u = (1 - nu^2) x/E on the left, and F/stiffness more on the right; v = -nu (1 + nu) y/E.
! The tip moves 2 (1 - nu^2)/E + 1/stiffness = 0.1182, 0.0282 and 0.0192; the stretch across the
! layer from x = 0.5 to 1.5 is 0.1091, 0.0191 and 0.0101; the top narrows by 0.0039.
! expect tip[1] = 0.1182 +- 1e-6
! expect tip[2] = 0.0282 +- 1e-6
! expect tip[3] = 0.0192 +- 1e-6
! expect stretch[1] = 0.1091 +- 1e-6
! expect stretch[3] = 0.0101 +- 1e-6
! expect narrowing[2] = -0.0039 +- 1e-7
! expect stress_left[3] = 1 +- 1e-5
! expect stress_right[3] = 1 +- 1e-5

TITLE 'Two blocks joined by a soft layer'
VARIABLES u, v
DEFINITIONS
  young = 100
  nu = 0.3
  pull = 1
  stiffness = STAGED(10, 100, 1000)
  c = young/((1 + nu)*(1 - 2*nu))
  sxx = c*((1 - nu)*dx(u) + nu*dy(v))
  syy = c*(nu*dx(u) + (1 - nu)*dy(v))
  sxy = young/(2*(1 + nu))*(dy(u) + dx(v))
EQUATIONS
  u: div(sxx, sxy) = 0
  v: div(sxy, syy) = 0
BOUNDARIES
  REGION 'left'
    START (0, 0) POINT VALUE(v) = 0
    LOAD(u) = 0 LOAD(v) = 0 LINE TO (1, 0)
    CONTACT(u) = stiffness*JUMP(u) NOBC(v) LINE TO (1, 1)
    LOAD(u) = 0 LOAD(v) = 0 LINE TO (0, 1)
    VALUE(u) = 0 LOAD(v) = 0 LINE TO CLOSE
  REGION 'right'
    START (1, 0) LOAD(u) = 0 LOAD(v) = 0 LINE TO (2, 0)
    LOAD(u) = pull LOAD(v) = 0 LINE TO (2, 1)
    LOAD(u) = 0 LOAD(v) = 0 LINE TO (1, 1)
    CONTACT(u) = stiffness*JUMP(u) NOBC(v) LINE TO CLOSE
PLOTS
  CONTOUR(u)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 2, 0.5) AS 'tip'
    REPORT VAL(u, 1.5, 0.7) - VAL(u, 0.5, 0.7) AS 'stretch'
    REPORT VAL(v, 0.5, 1) AS 'narrowing'
    REPORT VAL(sxx, 0.5, 0.3) AS 'stress_left'
    REPORT VAL(sxx, 1.5, 0.3) AS 'stress_right'
END
