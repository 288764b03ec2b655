! Two species in an insulated square: a turns into b at rate 2 a and b back into a at rate b;
! a diffuses with D = 1 and b with D = 0.1. They start as a = 1 + cos(pi x) cos(pi y)/2 and
! b = (1 + cos(2 pi x))/4.
! Exact: each cosine mode of the start keeps its shape, and its two amplitudes (a, b) follow
! d/dt (a, b) = M (a, b) with M = [-k^2 - 2, 1; 2, -0.1 k^2 - 1], where k^2 = pi^2 (p^2 + q^2) for
! cos(p pi x) cos(q pi y); the series is three terms, each the exponential of its M.
! At t = 0.1, 0.5 and 2:  a(0,0) = 0.9109341, 0.5480913, 0.4181220
!                         b(0,0) = 0.5878540, 0.7373483, 0.8320715
!                         b(1/2,1/2) = 0.2481510, 0.6815592, 0.8318734
!                         a(1,1/2) = 0.8528863, 0.5474167, 0.4181130
! Nothing leaves, so the amount a + b stays 1.25. The time steps' error is largest early, in the
! fast mode cos(pi x) cos(pi y), which is zero at (1, 1/2).
! expect a_corner[1] = 0.9109341 +- 3e-3
! expect a_corner[2] = 0.5480913 +- 1e-3
! expect a_corner[3] = 0.4181220 +- 5e-4
! expect b_corner[1] = 0.5878540 +- 1e-3
! expect b_corner[2] = 0.7373483 +- 2e-4
! expect b_corner[3] = 0.8320715 +- 5e-4
! expect b_centre[1] = 0.2481510 +- 3e-4
! expect b_centre[2] = 0.6815592 +- 1e-3
! expect b_centre[3] = 0.8318734 +- 5e-4
! expect a_side[1] = 0.8528863 +- 2e-5
! expect a_side[3] = 0.4181130 +- 5e-4
! expect total[1] = 1.25 +- 1e-5
! expect total[3] = 1.25 +- 1e-5

TITLE 'Reversible reaction, mode by mode'
VARIABLES a, b
DEFINITIONS
  rate = 2*a - b
INITIAL VALUES
  a = 1 + 0.5*cos(pi*x)*cos(pi*y)
  b = 0.25*(1 + cos(2*pi*x))
EQUATIONS
  a: dt(a) = div(grad(a)) - rate
  b: dt(b) = div(0.1*grad(b)) + rate
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 2
PLOTS
  FOR t = 0.1, 0.5, 2
  CONTOUR(a)
  CONTOUR(b)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(a, 0, 0) AS 'a_corner'
    REPORT VAL(b, 0, 0) AS 'b_corner'
    REPORT VAL(b, 0.5, 0.5) AS 'b_centre'
    REPORT VAL(a, 1, 0.5) AS 'a_side'
    REPORT INTEGRAL(a + b) AS 'total'
END
