! A wedge read from a surface mesh (wedge.obj): the triangle (0,0) (2,0) (0,1) raised from z = 0
! to z = 1, as the object 'wedge' with two groups of faces. Heat in a material of conductivity
! k = 2, taken by the object's name, with a sink of 4: div(k grad(u)) = 4. The temperature is
! given on the group 'held' (the floor and the slanted face), the heat flux on the group 'open'.
! Exact: u = exp(x) cos(y) + z^2, whose Laplacian is 2; u(0.5, 0.25, 0.5) = 1.8474665 and
! u(1, 0.2, 0.9) = 3.4740972; the volume is 1, the integral of u 2.3996581 (Simpson's rule on
! the integral along y of cos(y) (exp(2 - 2y) - 1), plus 1/3), and the heat flowing in through
! the whole surface is the 4 that the sink takes.
! The file's five faces start the mesh at 16 cells, where the error estimate is already below
! its limit, so it is not refined: the two values read come out within 1e-3 and the worst one
! within 3e-3, and the flux, a derivative, is 0.8 % high.
! expect inside = 1.8474665 +- 2e-3
! expect near_top = 3.4740972 +- 1e-3
! expect volume = 1 +- 1e-9
! expect heat = 2.3996581 +- 5e-4
! expect inflow = 4 +- 0.05
! expect worst = 0 +- 5e-3
! needs wedge.obj

TITLE 'Wedge read from a surface mesh'
COORDINATES cartesian3
VARIABLES u
DEFINITIONS
  k = 1
  exact = exp(x)*cos(y) + z^2
MATERIALS 'wedge': k = 2
BOUNDARY CONDITIONS
  'held': VALUE(u) = exact
  'open': NATURAL(u) = k*NORMAL(grad(exact))
EQUATIONS
  u: div(k*grad(u)) - 4 = 0
BOUNDARIES IMPORT OBJ 'wedge.obj'
PLOTS
  CONTOUR(u) ON z = 0.5
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.25, 0.5) AS 'inside'
    REPORT VAL(u, 1, 0.2, 0.9) AS 'near_top'
    REPORT VOL_INTEGRAL(1) AS 'volume'
    REPORT VOL_INTEGRAL(u) AS 'heat'
    REPORT SURF_INTEGRAL(NORMAL(k*grad(u))) AS 'inflow'
    REPORT GLOBALMAX(abs(u - exact)) AS 'worst'
END
