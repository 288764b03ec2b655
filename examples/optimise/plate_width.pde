! Finds the width of a plate, heated evenly inside and held cold on its edges, that stores 0.1
! units of heat: a change of shape, so every trial is meshed anew (STAGEGRID).
! Exact: on a W by 1 plate the stored heat is the sum over odd m, n of
! 64 W/(pi^6 m^2 n^2 (m^2/W^2 + n^2)), which is 0.1 at W = 1.8262167 (bisection on 2000 by 2000
! terms), and grows there by 0.082 per unit of width.
! The search ends when its values agree to within ERRLIM/10000, 2e-7; the factor 1e4 in the goal
! brings the heat within about 5e-6 of 0.1, and so the width within about 6e-5.
! expect width = 1.8262167 +- 3e-4
! expect area = 1.8262167 +- 3e-4
! expect heat = 0.1 +- 2e-5

TITLE 'Plate width for a stored heat'
SELECT stagegrid
VARIABLES u
DEFINITIONS wd = 1
EQUATIONS
  u: div(grad(u)) + 1 = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0
    LINE TO (wd, 0) TO (wd, 1) TO (0, 1) TO CLOSE
MINIMIZE 1e4*(INTEGRAL(u) - 0.1)^2 VERSUS wd(1, 1)
PLOTS
  CONTOUR(u) PAINTED
  SUMMARY EXPORT FILE 'result.txt'
    REPORT wd AS 'width'
    REPORT INTEGRAL(1) AS 'area'
    REPORT INTEGRAL(u) AS 'heat'
END
