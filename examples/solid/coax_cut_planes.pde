! A coaxial line in three dimensions: the annulus between a core of radius 1/2 at potential 1 and
! a grounded shield of radius 1, extruded to a length of 2 with its two ends insulated, and read
! on two cut planes. The level cut z = 1 is exported on a 5 by 5 grid over the box of the plan,
! the slanted cut x + y = 1/2, which runs along the line, on a 5 by 5 grid across it and along the
! line. DROPOUT marks the points of a grid that lie outside the domain (in the core or beyond the
! shield) as exterior; they keep their places in the file, and the k-th value is the k-th point,
! row by row.
! Exact: u = ln(1/r)/ln(2) with r the distance from the axis, the same at every height: 1/2 at
! the level cut's points (+-1/2, +-1/2), the 7th, 9th, 17th and 19th; 0.3390360 at the points
! (3/4, -1/4) and (-1/4, 3/4) of the slanted cut at every height, the 2nd, 4th, 12th and 24th;
! 0.5145732 at r = 0.7. The flux out through the shield is -2 pi L/ln(2) = -18.129441, and the
! energy INTEGRAL(grad(u)^2) at unit voltage, the capacitance of the length L = 2, has the same
! size. The volume is 2 (pi - pi/4) = 4.712389.
! expect level[7] = 0.5 +- 5e-4
! expect level[9] = 0.5 +- 5e-4
! expect level[17] = 0.5 +- 5e-4
! expect level[19] = 0.5 +- 5e-4
! expect slant[2] = 0.3390360 +- 5e-4
! expect slant[4] = 0.3390360 +- 5e-4
! expect slant[12] = 0.3390360 +- 5e-4
! expect slant[24] = 0.3390360 +- 5e-4
! expect mid = 0.5145732 +- 1e-4
! expect shield_flux = -18.129441 +- 2e-3
! expect energy = 18.129441 +- 1e-3
! expect volume = 4.712389 +- 1e-4

TITLE 'Coaxial line in three dimensions'
COORDINATES cartesian3
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION z = 0, 2
BOUNDARIES
  REGION 1
    START 'shield' (1, 0) VALUE(u) = 0 ARC (CENTER = 0, 0) ANGLE = 360
  EXCLUDE
    START 'core' (0.5, 0) VALUE(u) = 1 ARC (CENTER = 0, 0) ANGLE = 360
PLOTS
  CONTOUR(u) ON z = 1 EXPORT(5) DROPOUT FILE 'result_level.txt' FORMAT 'level= #1'
  CONTOUR(u) ON x + y = 0.5 EXPORT(5) DROPOUT FILE 'result_slant.txt' FORMAT 'slant= #1'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.7, 0, 1) AS 'mid'
    REPORT SURF_INTEGRAL(NORMAL(grad(u)), 'shield') AS 'shield_flux'
    REPORT INTEGRAL(grad(u)^2) AS 'energy'
    REPORT INTEGRAL(1) AS 'volume'
END
