! A ball in cylindrical coordinates (r, z) whose surface moves outward at half its radius, so that
! its radius grows as exp(t/2), while its temperature obeys the heat equation on the moving mesh.
!   dt(u) = div(grad(u)), u = r^2 + z^2 + 6 t on the surface, u = r^2 + z^2 at t = 0.
! Exact: u = r^2 + z^2 + 6 t everywhere, since the Laplacian of r^2 + z^2 is 6 in these
! coordinates; the volume is 4/3 pi exp(3 t/2). The surface points follow the circle through their
! velocity, so the volume is exact only as far as the time steps carry the points.
! expect centre[1] = 3 +- 5e-4
! expect centre[2] = 6 +- 3e-3
! expect inside[2] = 6.25 +- 3e-3
! expect volume_ratio[1] = 1 +- 5e-4
! expect volume_ratio[2] = 1 +- 3e-3

TITLE 'Growing ball'
COORDINATES ycylinder
SELECT regrid = off
VARIABLES
  u
  rm = MOVE(r)
  zm = MOVE(z)
INITIAL VALUES u = r^2 + z^2
EULERIAN EQUATIONS
  u: div(grad(u)) = dt(u)
  rm: div(grad(rm)) = 0    ! spreads the velocity of the surface over the mesh
  zm: div(grad(zm)) = 0
BOUNDARIES
  REGION 1
    START (0, -1) VALUE(u) = r^2 + z^2 + 6*t VELOCITY(rm) = r/2 VELOCITY(zm) = z/2
    ARC (CENTER = 0, 0) ANGLE = 180
    NATURAL(u) = 0 VELOCITY(rm) = 0 VELOCITY(zm) = z/2 LINE TO CLOSE    ! the axis
TIME 0 TO 1
PLOTS
  FOR t = 0.5, 1
  CONTOUR(u)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0, 0) AS 'centre'
    REPORT VAL(u, 0.3, 0.4) AS 'inside'
    REPORT INTEGRAL(1)/(4/3*pi*exp(1.5*t)) AS 'volume_ratio'
END
