! Seepage through soil of permeability K = 1 that holds a round lens, of radius a = 0.5, five
! times as permeable. Far away the pressure falls evenly along x, so the Darcy flux q = -K grad(p)
! is 1; the outer square, from -2 to 2, is held at the exact pressure. Pressure and normal flux are
! continuous across the lens's rim, while the flux along it jumps with K.
! Exact (a cylinder in a uniform field): p = -x (1 + c a^2/r^2) outside and -d x inside, with
! c = (1 - 5)/(1 + 5) = -2/3 and d = 1 + c = 1/3. The lens draws the flow in: inside it the flux is
! 5 d = 5/3 everywhere, so 5/3 crosses the diameter x = 0, and just beside the lens, at (0, 0.6),
! the flux is 1 + c a^2/0.36 = 0.537037. The pressure is -1/12 at (0.25, 0) and -5/6 at (1, 0).
! The flux beside the rim is a derivative, taken a fifth of the radius from where it jumps.
! expect inside = -0.0833333 +- 2e-6
! expect outside = -0.8333333 +- 2e-5
! expect lens_flux = 1.666667 +- 1e-5
! expect through_lens = 1.666667 +- 2e-4
! expect beside = 0.537037 +- 6e-3

TITLE 'Seepage past a lens'
VARIABLES p
DEFINITIONS
  K = 1  a = 0.5  ratio = 5
  c = (1 - ratio)/(1 + ratio)
  r = sqrt(x^2 + y^2)
  outer_p = -x*(1 + c*a^2/r^2)
  qx = -K*dx(p)  qy = -K*dy(p)
EQUATIONS
  p: div(K*grad(p)) = 0
BOUNDARIES
  REGION 'soil'
    START (-2, -2) VALUE(p) = outer_p LINE TO (2, -2) TO (2, 2) TO (-2, 2) TO CLOSE
  REGION 'lens' K = ratio
    START (a, 0) ARC (CENTER = 0, 0) ANGLE = 360
  FEATURE START 'diameter' (0, -a) LINE TO (0, a)
PLOTS
  CONTOUR(p)
  VECTOR(qx, qy)
  ELEVATION(qx) FROM (0, -2) TO (0, 2)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(p, 0.25, 0) AS 'inside'
    REPORT VAL(p, 1, 0) AS 'outside'
    REPORT VAL(qx, 0.1, 0.2) AS 'lens_flux'
    REPORT LINE_INTEGRAL(qx, 'diameter') AS 'through_lens'
    REPORT VAL(qx, 0, 0.6) AS 'beside'
END
