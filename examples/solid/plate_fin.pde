! A straight plate fin 1 long, 1 wide and 0.2 thick, its root held at T = 1 and its two faces
! cooled by convection into air at 0 with the coefficient h; the sides and the tip are insulated.
! By symmetry only the upper half is solved, 0 < z < 0.1, its middle plane insulated. Solved in
! three stages for h = 0.05, 0.2 and 1 (k = 1), that is for the Biot numbers h t/k = 0.005,
! 0.02 and 0.1 across the half thickness t.
! Exact: T = sum of C_n cos(b_n z) cosh(b_n (1 - x))/cosh(b_n) over the roots of
! b_n t tan(b_n t) = h t/k, with C_n = (sin(b_n t)/b_n)/(t/2 + sin(2 b_n t)/(4 b_n)). At the tip,
! halfway through the thickness, T = 0.7937271, 0.4613945 and 0.0893188; the faces give off
! 0.0429927, 0.1251090 and 0.3105020. Fin theory, which takes the temperature as even across the
! thickness (T = cosh(m (1 - x))/cosh(m), m^2 = h/(k t)), gives tips of 0.7932782, 0.4590981 and
! 0.0845070 and heats of 0.0430529, 0.1256367 and 0.3150966: 5 percent off at the tip when the
! Biot number is 0.1.
! expect tip[1] = 0.7937271 +- 2e-4
! expect tip[2] = 0.4613945 +- 2e-4
! expect tip[3] = 0.0893188 +- 1e-4
! expect heat[1] = 0.0429927 +- 2e-5
! expect heat[2] = 0.1251090 +- 1e-4
! expect heat[3] = 0.3105020 +- 4e-4

TITLE 'Plate fin'
COORDINATES cartesian3
VARIABLES T
DEFINITIONS
  k = 1
  h = STAGED(0.05, 0.2, 1)
  thick = 0.1
EQUATIONS
  T: div(k*grad(T)) = 0
EXTRUSION
  SURFACE 'middle' z = 0
  SURFACE 'face' z = thick
BOUNDARIES
  SURFACE 'face' NATURAL(T) = -h*T
  REGION 'fin'
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1)
    VALUE(T) = 1 LINE TO CLOSE
PLOTS
  CONTOUR(T) ON y = 0.5
  CONTOUR(T) ON z = thick
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(T, 1, 0.5, thick/2) AS 'tip'
    REPORT SURF_INTEGRAL(h*T, 'face') AS 'heat'
END
