! A solid cylinder of radius 1 and length 1, its axis along x, cools with its wall and both ends
! held cold; a history follows the centre and an elevation across the middle is exported.
! Exact: u = J0(j r) sin(pi z) exp(-(j^2 + pi^2) t), with j = 2.404826 the first zero of J0.
! The profile keeps its shape, J0(j/2) at mid-radius, and the heat is 4 J1(j)/j times the
! centre's value; at default controls the decay in time is right to about 1 %.
! expect time[1] = 0.05 +- 1e-6
! expect centre[1] = 0.4571976 +- 2e-3
! expect time[2] = 0.1 +- 1e-6
! expect centre[2] = 0.2090297 +- 4e-3
! expect shape[1] = 0.6699297 +- 5e-5
! expect shape[2] = 0.6699297 +- 5e-5
! expect heat_ratio[2] = 0.8635096 +- 2e-4

TITLE 'Cooling cylinder'
COORDINATES xcylinder
VARIABLES u
DEFINITIONS
  j = 2.404825557695773
INITIAL VALUES u = bessj(0, j*r)*sin(pi*z)
EQUATIONS
  u: dt(u) = div(grad(u))
BOUNDARIES
  REGION 1
    START (0, 0) NATURAL(u) = 0 LINE TO (1, 0)     ! the axis
    VALUE(u) = 0 LINE TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 0.1
PLOTS
  FOR t = 0.05, 0.1
  CONTOUR(u)
  ELEVATION(u) FROM (0.5, 0) TO (0.5, 1) EXPORT
  SUMMARY EXPORT FILE 'result.txt'
    REPORT t AS 'time'
    REPORT VAL(u, 0.5, 0) AS 'centre'
    REPORT VAL(u, 0.5, 0.5)/VAL(u, 0.5, 0) AS 'shape'
    REPORT INTEGRAL(u)/VAL(u, 0.5, 0) AS 'heat_ratio'
HISTORIES
  HISTORY(u) AT (0.5, 0)
END
