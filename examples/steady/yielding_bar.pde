! A bar 4 by 1 in plane stress whose material softens as it is strained, as a metal does when it
! yields: the secant modulus is E/(1 + e/e0) with E = 100 and e0 = 0.01, so that no stress above
! E e0 = 1 can be carried. The bar hangs from its wall x = 0 under its own weight f = 0.125 along
! x and a pull s = 0.3 at its free end, with Poisson's ratio zero.
! Exact: the stress is s + f (4 - x), from 0.8 at the wall to 0.3 at the end, the strain
! e = stress/(E (1 - stress)) (4 times the elastic strain at the wall), and the end moves by
! (1/(E f)) [-S - ln(1 - S)] from S = 0.3 to 0.8 = 0.0602210; at x = 2 the displacement is
! 0.0448744 and the strain 0.0122222; at x = 1 the stress is 0.675, and the wall carries 0.8.
! The displacement v across the bar is zero but for the solver's noise, so it is given a
! THRESHOLD: measured against its own size of 1e-10, its error would keep the mesh refining.
! expect stretch = 0.0602210 +- 1e-6
! expect half = 0.0448744 +- 1e-6
! expect strain = 0.0122222 +- 1e-6
! expect stress = 0.675 +- 1e-5
! expect reaction = 0.8 +- 1e-4
! expect side = 0 +- 1e-6

TITLE 'A bar that yields'
VARIABLES u, v(threshold = 1e-3)
DEFINITIONS
  E = 100
  eps0 = 0.01
  s = 0.3
  f = 0.125
  strain = sqrt(dx(u)^2 + dy(v)^2 + 0.5*(dy(u) + dx(v))^2)
  Es = E/(1 + strain/eps0)
  sxx = Es*dx(u)
  syy = Es*dy(v)
  sxy = Es/2*(dy(u) + dx(v))
EQUATIONS
  u: dx(sxx) + dy(sxy) + f = 0
  v: dx(sxy) + dy(syy) = 0
BOUNDARIES
  REGION 1
    START (0, 0) LOAD(u) = 0 LOAD(v) = 0 LINE TO (4, 0)
    LOAD(u) = s LINE TO (4, 1)
    LOAD(u) = 0 LINE TO (0, 1)
    LABEL 'wall' VALUE(u) = 0 LOAD(v) = 0 LINE TO (0, 0) ENDLABEL 'wall' POINT VALUE(v) = 0
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 4, 0.5) AS 'stretch'
    REPORT VAL(dx(u), 2, 0.5) AS 'strain'
    REPORT VAL(sxx, 1, 0.3) AS 'stress'
    REPORT VAL(v, 3, 1) AS 'side'
    REPORT VAL(u, 2, 0.7) AS 'half'
    REPORT BINTEGRAL(sxx, 'wall') AS 'reaction'
END
