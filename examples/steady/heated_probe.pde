! A spherical probe of radius 0.5 heats living tissue around it, which the blood cools towards
! its own temperature Ta = 37 (Pennes' bioheat equation): div(k grad T) + wb (Ta - T) = 0, with
! the perfusion wb = 2 and k = 0.5. The probe gives the heat flux q0 = 1 into the tissue, which is
! held at Ta at the radius 3. Solved in the r-z half plane of YCYLINDER coordinates, the axis
! insulated by symmetry; INTEGRAL carries the weight 2 pi r, so it is over the whole ball.
! Exact: T - Ta = C sinh(m (3 - s))/s at the distance s from the centre, with m = sqrt(wb/k) = 2
! and C = q0 a^2/(k (m a cosh(m (3 - a)) + sinh(m (3 - a)))), a = 0.5; of the 3.1415927 units of
! heat that the probe gives, the blood takes 3.0145853 and 0.1270073 reach the outer surface.
! expect probe = 0.4999773 +- 1e-4
! expect at_1 = 0.0919390 +- 5e-5
! expect at_2 = 0.0061094 +- 2e-5
! expect perfused = 3.0145853 +- 1.5e-3

TITLE 'Heated probe in perfused tissue'
COORDINATES ycylinder('r', 'z')
VARIABLES T
DEFINITIONS
  k = 0.5
  wb = 2
  Ta = 37
  q0 = 1
EQUATIONS
  T: div(k*grad(T)) + wb*(Ta - T) = 0
BOUNDARIES
  REGION 'tissue'
    START (0, -3)
    VALUE(T) = Ta ARC (CENTER = 0, 0) ANGLE = 180
    NATURAL(T) = 0 LINE TO (0, 0.5)
    NATURAL(T) = q0 ARC (CENTER = 0, 0) ANGLE = -180
    NATURAL(T) = 0 LINE TO CLOSE
PLOTS
  CONTOUR(T)
  ELEVATION(T) FROM (0.5, 0) TO (3, 0)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(T, 0.5, 0) - Ta AS 'probe'
    REPORT VAL(T, 1, 0) - Ta AS 'at_1'
    REPORT VAL(T, 0, 2) - Ta AS 'at_2'
    REPORT INTEGRAL(wb*(T - Ta)) AS 'perfused'
END
