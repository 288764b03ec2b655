! The lowest modes of a drum with a hole: an annulus 0.5 < r < 1, held on both rims. All modes but
! the round ones come in pairs, cos and sin of m theta.
! Exact: lambda = k^2, where R(r) = J_m(k r) Y_m(0.5 k) - J_m(0.5 k) Y_m(k r) vanishes at r = 1;
! found by shooting R'' + R'/r + (k^2 - m^2/r^2) R = 0 from the inner rim and bisecting on k:
! 39.01329 (m = 0), 40.87245 twice (m = 1), 46.42845 twice (m = 2). The area is 3 pi/4.
! The fifth mode converges the slowest: each pass of the iteration shrinks what is left of it by
! its eigenvalue over the first one the subspace does not hold. With the default SUBSPACE of 10
! that is 84.46, and the iteration, which stops when the eigenvalues settle, left lambda[5] up to
! 0.012 high after about one start in forty. SUBSPACE = 16 holds the modes up to 151.9.
! expect lambda[1] = 39.01329 +- 0.01
! expect lambda[2] = 40.87245 +- 0.01
! expect lambda[3] = 40.87245 +- 0.01
! expect lambda[4] = 46.42845 +- 0.01
! expect lambda[5] = 46.42845 +- 0.01
! expect area = 2.356194 +- 1e-5

TITLE 'Drum with a hole'
SELECT modes = 5  subspace = 16
VARIABLES u
EQUATIONS
  u: div(grad(u)) + lambda*u = 0
BOUNDARIES
  REGION 1
    START (1, 0) VALUE(u) = 0
    ARC (CENTER = 0, 0) ANGLE = 360
    START (0.5, 0) VALUE(u) = 0
    ARC (CENTER = 0, 0) ANGLE = -360
PLOTS
  CONTOUR(u)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT LAMBDA AS 'lambda'
    REPORT INTEGRAL(1) AS 'area'
END
