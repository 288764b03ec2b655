! The lowest modes of a solid cylinder of radius 1 and height 1 with every surface insulated,
! drawn in the (r, z) half-plane with the axis along y. With no value held anywhere, 0 is an
! eigenvalue and the solver would fail: the equation is shifted by one, so the script finds
! lambda = 1 + mu for the modes mu of the cylinder.
! Exact: mu = 0 (the constant), pi^2 (cos(pi z)) and 14.68197, the square of the first zero of
! J1 (J0(3.831706 r)).
! expect lambda[1] = 1 +- 1e-5
! expect lambda[2] = 10.86960 +- 3e-3
! expect lambda[3] = 15.68197 +- 5e-3

TITLE 'Insulated cylinder'
COORDINATES ycylinder
SELECT modes = 3
VARIABLES u
EQUATIONS
  u: div(grad(u)) - u + lambda*u = 0
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(u)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT LAMBDA AS 'lambda'
END
