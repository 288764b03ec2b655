! A point source of heat moving at a steady speed v along x through a wide plate (a welding torch),
! seen from the source: in its frame the plate streams past at -v, and the temperature is steady,
! alpha del2(T) + v dx(T) = 0, with the source as a point load q/k at the origin (Rosenthal's
! problem). Here the power q, the conductivity k and the diffusivity alpha are 1, and v = 2.
! The edges of the part drawn hold the exact values, so the plate goes on beyond them.
! Exact: T = q/(2 pi k) exp(-v x/(2 alpha)) K0(v r/(2 alpha)): the heat trails behind the source.
! expect ahead = 0.0246509 +- 1e-4
! expect behind = 0.1821470 +- 3e-4
! expect aside = 0.0670081 +- 1.5e-4
! expect far_behind = 0.0936554 +- 1e-4

TITLE 'Moving point source'
VARIABLES T
DEFINITIONS
  v = 2
  alpha = 1
  rad = sqrt(x^2 + y^2)
  exact = 1/(2*pi)*exp(-v*x/(2*alpha))*BESSK(0, v*rad/(2*alpha))
EQUATIONS
  T: alpha*del2(T) + v*dx(T) = 0
BOUNDARIES
  REGION 1
    START (-6, -4) VALUE(T) = exact LINE TO (3, -4) TO (3, 4) TO (-6, 4) TO CLOSE
    NODE POINT (0, 0) POINT LOAD(T) = 1
PLOTS
  CONTOUR(T) ZOOM(-4, -2, 6, 4)
  ELEVATION(T, exact) FROM (-6, 0.5) TO (3, 0.5)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(T, 1, 0) AS 'ahead'
    REPORT VAL(T, -1, 0) AS 'behind'
    REPORT VAL(T, 0, 1) AS 'aside'
    REPORT VAL(T, -4, 0.5) AS 'far_behind'
END
