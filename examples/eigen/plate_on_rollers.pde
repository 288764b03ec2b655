! The lowest modes of an elastic square in plane strain, held on rollers all round: each side keeps
! its normal displacement at zero and is free to slide along itself. The rollers let the waves of
! pressure and of shear part, each a product of sines and cosines.
! Exact (Lame's constants lam = mu = 1, density 1): shear modes sin(m pi x) sin(n pi y) of the
! stream function with lambda = mu pi^2 (m^2 + n^2), and pressure modes cos(m pi x) cos(n pi y)
! of the potential with lambda = (lam + 2 mu) pi^2 (m^2 + n^2). In units of pi^2 the lowest are
! 2 (shear, 1 by 1), 3 twice (pressure, 1 by 0 and 0 by 1) and 5 twice (shear, 1 by 2 and 2 by 1).
! expect lambda[1] = 2 +- 1e-4
! expect lambda[2] = 3 +- 1e-4
! expect lambda[3] = 3 +- 1e-4
! expect lambda[4] = 5 +- 2e-3
! expect lambda[5] = 5 +- 2e-3

TITLE 'Modes of an elastic plate on rollers'
SELECT modes = 5
VARIABLES u, v
DEFINITIONS
  lam = 1
  mu = 1
  rho = 1
  ev = dx(u) + dy(v)
  sxx = lam*ev + 2*mu*dx(u)
  syy = lam*ev + 2*mu*dy(v)
  sxy = mu*(dy(u) + dx(v))
EQUATIONS
  u: dx(sxx) + dy(sxy) + lambda*rho*u = 0
  v: dx(sxy) + dy(syy) + lambda*rho*v = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(v) = 0 NATURAL(u) = 0 LINE TO (1, 0)
    VALUE(u) = 0 NATURAL(v) = 0 LINE TO (1, 1)
    VALUE(v) = 0 NATURAL(u) = 0 LINE TO (0, 1)
    VALUE(u) = 0 NATURAL(v) = 0 LINE TO CLOSE
PLOTS
  GRID(x + 0.1*u, y + 0.1*v)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT LAMBDA/pi^2 AS 'lambda'
END
