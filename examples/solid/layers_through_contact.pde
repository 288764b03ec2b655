! Two unit layers stacked in a cube-like block, joined through a contact of conductance h = 1 and
! insulated outside. At first only the lower layer is warm, u = 1 + cos(pi x)/2, the upper one
! cold; the contact lets the start jump across it. The mesh refines where the heat first crosses.
! Exact (the series of the layers' modes: the part that is odd about the contact has cos(s z)
! below, with s tan(s) = 2h/k, s = 1.076874, 3.643597, 6.578334...; the even part is constant in
! z, and the cos(pi x) part of each decays with exp(-pi^2 t) besides): at t = 0.05 and 0.3 the
! bottom at x = 0 holds 1.304947 and 0.937548, the faces of the contact 1.072777 and 0.232472,
! 0.717297 and 0.308589, the top 0.000302 and 0.088339; at x = 1 the bottom holds 0.694590 and
! 0.890233. No heat leaves the block, so its heat stays at 1.
! expect bottom[1] = 1.304947 +- 3e-3
! expect bottom[2] = 0.937548 +- 2e-3
! expect below[1] = 1.072777 +- 3e-3
! expect above[1] = 0.232472 +- 3e-3
! expect below[2] = 0.717297 +- 2e-3
! expect above[2] = 0.308589 +- 2e-3
! expect top[1] = 0.000302 +- 1e-3
! expect top[2] = 0.088339 +- 2e-3
! expect far_bottom[1] = 0.694590 +- 3e-3
! expect far_bottom[2] = 0.890233 +- 2e-3
! expect heat[1] = 1 +- 2e-3
! expect heat[2] = 1 +- 2e-3

TITLE 'Layers warmed through a contact'
COORDINATES cartesian3
VARIABLES u
DEFINITIONS
  k = 1
  h = 1
  u0 = 1 + 0.5*cos(pi*x)
INITIAL VALUES u = u0
EQUATIONS
  u: div(k*grad(u)) = dt(u)
EXTRUSION
  SURFACE 'bottom' z = 0
    LAYER 'lower'
  SURFACE 'middle' z = 1
    LAYER 'upper'
  SURFACE 'top' z = 2
BOUNDARIES
  SURFACE 'middle' CONTACT(u) = h*JUMP(u)
  REGION 1
    LAYER 'upper' u0 = 0
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 0.3
PLOTS
  FOR t = 0.05, 0.3
  CONTOUR(u) ON y = 0.5 PAINTED
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0, 0.5, 0) AS 'bottom'
    REPORT VAL(u, 0, 0.5, 0.9999) AS 'below'
    REPORT VAL(u, 0, 0.5, 1.0001) AS 'above'
    REPORT VAL(u, 0, 0.5, 2) AS 'top'
    REPORT VAL(u, 1, 0.5, 0) AS 'far_bottom'
    REPORT INTEGRAL(u) AS 'heat'
END
