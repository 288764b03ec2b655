! A spherical catalyst pellet of radius 1, whose core consumes a species at the rate 4 c, inside a
! coat 0.5 thick that does not react; a thin film between them passes 2 (c_coat - c_core) for each
! unit of area, so c jumps across it. The outer surface is held at c = 1. Drawn as a half disc in
! the (r, z) plane about the z axis; the film is a CONTACT on the core's rim.
! Exact: c = A sinh(2 r)/r in the core and c = alpha + beta/r in the coat, with the flux
! continuous and the jump set by the film: A = 0.14545872, alpha = 1.37795323,
! beta = -0.56692985. So c = 2A = 0.2909174 at the centre, 0.3418865 at r = 0.5,
! 0.5004029 at r = 0.95 and 0.8380200 at r = 1.05, 0.9244094 at r = 1.25; the core takes up
! -4 pi beta = 7.124251, which flows in through the surface.
! expect centre = 0.2909174 +- 2e-4
! expect core_half = 0.3418865 +- 2e-4
! expect core_rim = 0.5004029 +- 2e-4
! expect coat_rim = 0.8380200 +- 2e-4
! expect coat_mid = 0.9244094 +- 2e-4
! expect uptake = 7.124251 +- 5e-3
! expect inflow = 7.124251 +- 5e-3

TITLE 'Coated catalyst pellet'
COORDINATES ycylinder('r', 'z')
VARIABLES c
DEFINITIONS
  D = 1              ! diffusivity, in the core and in the coat alike
  rate = 0           ! first-order reaction: only the core reacts
  permeance = 2      ! of the film between core and coat
EQUATIONS
  c: div(D*grad(c)) - rate*c = 0
BOUNDARIES
  REGION 'coat'
    START 'surface' (0, -1.5) VALUE(c) = 1 ARC (CENTER = 0, 0) ANGLE = 180
    NOBC(c) LINE TO CLOSE
  REGION 'core' rate = 4
    START (0, -1) CONTACT(c) = permeance*JUMP(c) ARC (CENTER = 0, 0) ANGLE = 180
    NOBC(c) LINE TO CLOSE
PLOTS
  CONTOUR(c) PAINTED
  ELEVATION(c) FROM (0, 0) TO (1.5, 0)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(c, 0, 0) AS 'centre'
    REPORT VAL(c, 0.3, 0.4) AS 'core_half'
    REPORT VAL(c, 0.57, -0.76) AS 'core_rim'
    REPORT VAL(c, 0.63, -0.84) AS 'coat_rim'
    REPORT VAL(c, 0.75, 1) AS 'coat_mid'
    REPORT INTEGRAL(rate*c, 'core') AS 'uptake'
    REPORT SURF_INTEGRAL(D*NORMAL(grad(c)), 'surface') AS 'inflow'
END
