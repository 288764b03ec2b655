! The script that opening drawn_ring.dxf writes: a drawing of two circles on the layer 'ring',
! the boundary conditions as texts beside them and the rest of the script as texts on layer 0.
! The inner circle lies inside the outer one in the same region, so it is a hole.
! Solved: Laplace's equation in the ring 1/2 < r < 1, u = 0 on the inner circle, 1 on the outer.
! Exact: u = ln(2 r)/ln 2; the flux out through the outer circle is 2 pi/ln 2 = 9.0647203;
! the area is 3 pi/4 = 2.3561945.
! expect mid = 0.5849625 +- 1e-5
! expect low = 0.2630344 +- 1e-5
! expect outflux = 9.0647203 +- 1e-3
! expect area = 2.3561945 +- 1e-5
TITLE 'Ring from a drawing'
VARIABLES u
EQUATIONS
u: div(grad(u)) = 0
SELECT MERGEDIST=0.00064
BOUNDARIES
  REGION 1 'ring'
    start( 1., 0.)
    VALUE(u)=1
    arc(center= 0., 0.) angle= 360.
    start( 0.5, 0.)
    VALUE(u)=0
    arc(center= 0., 0.) angle= 360.
PLOTS
CONTOUR(u)
SUMMARY EXPORT FILE 'result.txt'
REPORT VAL(u, 0.75, 0) AS 'mid'
REPORT VAL(u, 0, -0.6) AS 'low'
REPORT LINE_INTEGRAL(NORMAL(grad(u)), 1) AS 'outflux'
REPORT INTEGRAL(1) AS 'area'
END
