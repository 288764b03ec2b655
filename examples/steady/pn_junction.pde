! A pn junction at equilibrium, by drift and diffusion of electrons and holes, in the scaled
! units of semiconductor device simulation: potential in thermal voltages, densities in the
! intrinsic density, lengths in the intrinsic Debye length. The doping is N = 100 on the n side
! (x > 0) and -100 on the p side; the contacts at x = -3 and 3 are ohmic, with no bias.
! Exact: far from the junction the material is neutral, so psi = asinh(N/2) at the n contact and
! -asinh(N/2) at the p one, and the built-in potential is 2 asinh(50) = 9.21044. With no current
! the densities follow the potential, n = exp(psi), p = exp(-psi), so n p = 1 everywhere, and the
! charge of the whole device adds up to zero. The language has no asinh: it is written
! ln(a + sqrt(a^2 + 1)).
! expect built_in = 9.21044 +- 1e-4
! expect junction = 0 +- 1e-4
! expect mass_action = 1 +- 1e-3
! expect n_bulk = 100 +- 0.05
! expect charge = 0 +- 1e-3
TITLE 'pn junction'
COORDINATES cartesian1
VARIABLES psi, n, p
DEFINITIONS
  dope = 100
  c = IF x > 0 THEN dope ELSE -dope
  psi_n = ln(dope/2 + sqrt(dope^2/4 + 1))
INITIAL VALUES
  psi = psi_n*tanh(x)
  n = exp(psi_n*tanh(x))
  p = exp(-psi_n*tanh(x))
EQUATIONS
  psi: div(grad(psi)) = n - p - c
  n: div(grad(n) - n*grad(psi)) = 0
  p: div(grad(p) + p*grad(psi)) = 0
BOUNDARIES
  REGION 1
    START (-3) POINT VALUE(psi) = -psi_n POINT VALUE(n) = exp(-psi_n) POINT VALUE(p) = exp(psi_n)
    LINE TO (3) POINT VALUE(psi) = psi_n POINT VALUE(n) = exp(psi_n) POINT VALUE(p) = exp(-psi_n)
PLOTS
  ELEVATION(psi) FROM (-3) TO (3)
  ELEVATION(n, p) FROM (-3) TO (3)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(psi, 3) - VAL(psi, -3) AS 'built_in'
    REPORT VAL(psi, 0) AS 'junction'
    REPORT VAL(n*p, 0.2) AS 'mass_action'
    REPORT VAL(n, 2.5) AS 'n_bulk'
    REPORT INTEGRAL(n - p - c) AS 'charge'
END
