! The text exports of a known field, read back as numbers: a profile drawn from the outside in,
! and a table of a contour. In YCYLINDER, u = ln(r) + z^2 - r^2/2 is harmonic, and it is held on
! the whole boundary of the section 1 < r < 2, 0 < z < 1 of a thick tube.
! Exact: along z = 0.5 from r = 2 to r = 1 the profile passes u = -1.0568528, -0.4695349 and
! -0.25; the 3 by 3 table over the section starts at (1, 0), u = -0.5, has (1.5, 0.5) in its
! middle and ends at (2, 1), u = ln 2 - 1 = -0.3068528. Over the tube's volume u adds up to
! 2 pi (2 ln 2 - 3/4 + 1/2 - 15/8) = -4.641424, and through its outer wall (du/dr = 1/r - r)
! flows 2 pi 2 (-3/2) = -6 pi = -18.849556 (SURF_INTEGRAL sweeps the wall about the axis;
! BINTEGRAL takes the path alone, -3/2). A contour's table is taken a little way into the cells
! about each of its points, and is good to a few parts in 1e5 where the profile is exact to 1e-6.
! expect r[1] = 2 +- 1e-9
! expect r[3] = 1 +- 1e-9
! expect line[1] = -1.0568528 +- 2e-6
! expect line[2] = -0.4695349 +- 2e-6
! expect line[3] = -0.25 +- 2e-6
! expect grid[1] = -0.5 +- 2e-6
! expect grid[5] = -0.4695349 +- 5e-5
! expect grid[9] = -0.3068528 +- 5e-5
! expect total = -4.641424 +- 2e-5
! expect outer_flux = -18.849556 +- 2e-3
! expect along_path = -1.5 +- 2e-4

TITLE 'Exports checked by hand'
COORDINATES ycylinder('r', 'z')
VARIABLES u
DEFINITIONS
  exact = ln(r) + z^2 - r^2/2
EQUATIONS
  u: div(grad(u)) = 0
BOUNDARIES
  REGION 1
    START (1, 0) VALUE(u) = exact LINE TO (2, 0)
    LABEL 'outer' LINE TO (2, 1) ENDLABEL 'outer'
    LINE TO (1, 1) TO CLOSE
PLOTS
  ELEVATION(u) FROM (2, 0.5) TO (1, 0.5) EXPORT(3) FILE 'result_line.txt' FORMAT 'r= #x line= #1'
  CONTOUR(u) EXPORT(3, 3) FILE 'result_grid.txt' FORMAT 'grid= #1'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT INTEGRAL(u) AS 'total'
    REPORT SURF_INTEGRAL(dr(u), 'outer') AS 'outer_flux'
    REPORT BINTEGRAL(dr(u), 'outer') AS 'along_path'
END
