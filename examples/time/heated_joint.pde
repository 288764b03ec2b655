! Two elastic bars, each 1 long, joined end to end by a springy joint of stiffness kc = 50 and
! held between two rigid walls, warm up together: the heat made in them, 1 - th, brings them
! towards th = 1. They cannot lengthen, so they press on the walls and on the joint, which gives.
! Plane stress with Poisson's ratio 0, free top, and sliding on the bottom.
! Exact: th = 1 - exp(-t), uniform. The stress sxx = -2 alpha th/(2/E + 1/kc) = -th/2 is the same
! in both bars and in the joint, which shortens by sxx/kc; each bar stretches by
! sxx/E + alpha th = th/200 per unit length, so U = x th/200 in the left bar and
! (x - 2) th/200 in the right one, and the top rises by alpha th/2 = th/200. At t = 0.2 and 1:
! th = 0.1812692 and 0.6321206.
! expect temp[1] = 0.1812692 +- 5e-4
! expect temp[2] = 0.6321206 +- 2e-3
! expect stress_left[2] = -0.3160603 +- 1e-3
! expect stress_right[2] = -0.3160603 +- 1e-3
! expect u_left[1] = 9.05440e-4 +- 3e-6
! expect u_left[2] = 3.157443e-3 +- 1e-5
! expect u_right[2] = -3.157443e-3 +- 1e-5
! expect v_top[2] = 3.160603e-3 +- 1e-5
! expect shear[2] = 0 +- 1e-4

TITLE 'Heated bars with a springy joint'
VARIABLES th(threshold = 0.1), U, V
DEFINITIONS
  E = 100
  G = E/2
  alpha = 0.01
  kc = 50
  sxx = E*(dx(U) - alpha*th)
  syy = E*(dy(V) - alpha*th)
  sxy = G*(dy(U) + dx(V))
INITIAL VALUES
  th = 0
  U = 0
  V = 0
EQUATIONS
  th: dt(th) = div(grad(th)) - th + 1
  U: dx(sxx) + dy(sxy) = 0
  V: dx(sxy) + dy(syy) = 0
BOUNDARIES
  REGION 'left'
    START (0, 0) VALUE(V) = 0 LINE TO (1, 0)
    CONTACT(U) = kc*JUMP(U) CONTACT(V) = kc*JUMP(V) LINE TO (1, 0.5)
    NOBC(U) NOBC(V) LINE TO (0, 0.5)
    VALUE(U) = 0 LINE TO CLOSE
  REGION 'right'
    START (1, 0) VALUE(V) = 0 LINE TO (2, 0)
    VALUE(U) = 0 NOBC(V) LINE TO (2, 0.5)
    NOBC(U) LINE TO (1, 0.5)
    CONTACT(U) = kc*JUMP(U) CONTACT(V) = kc*JUMP(V) LINE TO CLOSE
TIME 0 TO 1
PLOTS
  FOR t = 0.2, 1
  CONTOUR(U)
  GRID(x + 20*U, y + 20*V)
  ELEVATION(U) FROM (0, 0.25) TO (2, 0.25)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(th, 1.5, 0.2) AS 'temp'
    REPORT VAL(sxx, 0.5, 0.2) AS 'stress_left'
    REPORT VAL(sxx, 1.7, 0.4) AS 'stress_right'
    REPORT VAL(U, 0.999, 0.25) AS 'u_left'
    REPORT VAL(U, 1.001, 0.25) AS 'u_right'
    REPORT VAL(V, 0.3, 0.5) AS 'v_top'
    REPORT VAL(sxy, 1.5, 0.25) AS 'shear'
HISTORIES
  HISTORY(VAL(sxx, 0.5, 0.25), -VAL(th, 0.5, 0.25)/2)
END
