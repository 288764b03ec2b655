! Nonlinear diffusion whose diffusivity is u^2, as in a gas seeping into a porous rock: the left end
! is held at 1 from t = 0 into a rod that holds nothing, and a front with a finite speed moves in.
!   dt(u) = dx(u^2 dx(u)), u(0, t) = 1, u(x, 0) = 0.
! Exact: the similarity solution u = f(x/sqrt(t)), where (f^2 f')' + (eta/2) f' = 0 with f(0) = 1
! and f = 0 beyond the front eta = 1.090320. f was found by integrating this equation inward from
! the front, where f^2 = eta_f (eta_f - eta), and scaling it to f(0) = 1. So f(0.4) = 0.821928,
! f(1) = 0.311646, f(0.2) = 0.918505, f(0.5) = 0.766160, f(0.8) = 0.550148; the mass is
! 0.7530524 sqrt(t). The front is the hard place for the mesh, and the values near it are the
! least accurate.
! expect near[1] = 0.821928 +- 2e-4
! expect mid[1] = 0.311646 +- 3e-3
! expect mass[1] = 0.376526 +- 5e-4
! expect near[2] = 0.918505 +- 3e-5
! expect mid[2] = 0.766160 +- 1e-4
! expect far[2] = 0.550148 +- 3e-4
! expect mass[2] = 0.753052 +- 3e-4

TITLE 'Porous medium front'
COORDINATES cartesian1
VARIABLES u(threshold = 0.01)
INITIAL VALUES u = 0
EQUATIONS
  u: dt(u) = dx(u^2*dx(u))
BOUNDARIES
  REGION 1
    START (0) POINT VALUE(u) = 1 LINE TO (2)
TIME 0 TO 1
PLOTS
  FOR t = 0.25, 1
  ELEVATION(u) FROM (0) TO (2)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.2) AS 'near'
    REPORT VAL(u, 0.5) AS 'mid'
    REPORT VAL(u, 0.8) AS 'far'
    REPORT INTEGRAL(u) AS 'mass'
END
