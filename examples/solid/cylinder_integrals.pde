! The volume, surface and flux integrals of a field over a round cylinder, whose side is curved.
!   div(grad(u)) = 6 in the cylinder r < 1, 0 < z < 1, u = x^2 + y^2 + z^2 on all its surface.
! Exact: u = x^2 + y^2 + z^2, so over the volume the integral of u is 5 pi/6 and the volume pi;
! over the top the integral of u is 3 pi/2, over the side 8 pi/3 and the side's area 2 pi; the
! outward flux is 6 pi in all, 4 pi of it through the side.
! expect volume_u = 2.6179939 +- 2e-5
! expect volume = 3.1415927 +- 2e-5
! expect top_u = 4.7123890 +- 3e-5
! expect rim_u = 8.3775804 +- 3e-5
! expect rim_area = 6.2831853 +- 2e-5
! expect total_flux = 18.849556 +- 2e-4
! expect rim_flux = 12.566371 +- 1e-4

TITLE 'Integrals over a cylinder'
COORDINATES cartesian3
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 6
EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'top' z = 1
BOUNDARIES
  SURFACE 'bottom' VALUE(u) = x^2 + y^2 + z^2
  SURFACE 'top' VALUE(u) = x^2 + y^2 + z^2
  REGION 1
    START 'rim' (1, 0) VALUE(u) = x^2 + y^2 + z^2
    ARC (CENTER = 0, 0) ANGLE = 360
PLOTS
  CONTOUR(u) ON y = 0
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VOL_INTEGRAL(u) AS 'volume_u'
    REPORT VOL_INTEGRAL(1) AS 'volume'
    REPORT SURF_INTEGRAL(u, 'top') AS 'top_u'
    REPORT SURF_INTEGRAL(u, 'rim') AS 'rim_u'
    REPORT SURF_INTEGRAL(1, 'rim') AS 'rim_area'
    REPORT SURF_INTEGRAL(NORMAL(grad(u))) AS 'total_flux'
    REPORT SURF_INTEGRAL(NORMAL(grad(u)), 'rim') AS 'rim_flux'
END
