! Steady Navier-Stokes flow behind a grid of cylinders at Reynolds number 40, in the square
! -0.5 < x < 1, -0.5 < y < 1.5, with the exact speeds held on all four sides. The pressure is found
! by the penalty method. The penalty equation leaves div(U) = div(grad(p))/penalty, an error that
! no mesh removes and the error estimate does not see; the exact pressure has a Laplacian near 2
! at the inflow, so a penalty of 1e4*nu = 250 leaves the speeds 7e-3 off, and 1e5*nu = 2500 about
! ten times less.
! Exact (Kovasznay's solution): with lam = Re/2 - sqrt(Re^2/4 + 4 pi^2) = -0.9637405,
! u = 1 - exp(lam x) cos(2 pi y), v = lam/(2 pi) exp(lam x) sin(2 pi y),
! p = (1 - exp(2 lam x))/2 and the vorticity dx(v) - dy(u) = exp(lam x) sin(2 pi y) (lam^2 - 4 pi^2)/(2 pi).
! At (0, 0.25) u = 1, at (0.5, 0.25) v = -0.09473417, at (-0.25, 0.75) the vorticity is 7.806872,
! at (0.25, 0.5) p = 0.1911864; the integral of u^2 + v^2 over the square is 4.314784.
! expect u_a = 1 +- 3e-4
! expect v_b = -0.09473417 +- 1e-4
! expect vorticity_c = 7.806872 +- 0.01
! expect p_d = 0.1911864 +- 5e-3
! expect energy = 4.314784 +- 3e-3
! expect worst_speed = 0 +- 3e-3

TITLE 'Kovasznay flow'
VARIABLES u, v, p
DEFINITIONS
  Re = 40
  nu = 1/Re
  penalty = 1e5*nu
  lam = Re/2 - sqrt(Re^2/4 + 4*pi^2)
  u_exact = 1 - exp(lam*x)*cos(2*pi*y)
  v_exact = lam/(2*pi)*exp(lam*x)*sin(2*pi*y)
  p_exact = (1 - exp(2*lam*x))/2
  vorticity = dx(v) - dy(u)
EQUATIONS
  u: nu*div(grad(u)) - dx(p) = u*dx(u) + v*dy(u)
  v: nu*div(grad(v)) - dy(p) = u*dx(v) + v*dy(v)
  p: div(grad(p)) = penalty*(dx(u) + dy(v))
BOUNDARIES
  REGION 1
    START (-0.5, -0.5) VALUE(u) = u_exact VALUE(v) = v_exact VALUE(p) = p_exact
    LINE TO (1, -0.5) TO (1, 1.5) TO (-0.5, 1.5) TO CLOSE
PLOTS
  CONTOUR(vorticity)
  VECTOR(u, v)
  CONTOUR(p)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0, 0.25) AS 'u_a'
    REPORT VAL(v, 0.5, 0.25) AS 'v_b'
    REPORT VAL(vorticity, -0.25, 0.75) AS 'vorticity_c'
    REPORT VAL(p, 0.25, 0.5) AS 'p_d'
    REPORT INTEGRAL(u^2 + v^2) AS 'energy'
    REPORT GLOBALMAX(abs(u - u_exact) + abs(v - v_exact)) AS 'worst_speed'
END
