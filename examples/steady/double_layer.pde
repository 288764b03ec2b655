! The diffuse layer of ions beside a charged wall, by Poisson and Nernst-Planck. Lengths are in
! Debye lengths, the potential in thermal volts and each ion's concentration over the bulk's.
! Poisson: phi'' = (cm - cp)/2; neither ion flows: cp' + cp phi' = 0 and cm' - cm phi' = 0, the
! wall holding phi = 2 and letting no ion through (NATURAL of each flux zero), the bulk 12 Debye
! lengths away holding phi = 0 and both concentrations at 1.
! Exact (Gouy and Chapman): phi = 4 atanh(tanh(phi0/4) exp(-x)), so phi(1) = 0.686681; at the
! wall cp = exp(-phi0) = 0.135335, cm = exp(phi0) = 7.389056 and phi' = -2 sinh(phi0/2) =
! -2.350402, whose charge per area, the integral of (cm - cp)/2, balances it: 2.350402.
! expect phi1 = 0.686681 +- 1e-4
! expect cp0 = 0.135335 +- 1e-5
! expect cm0 = 7.389056 +- 1e-4
! expect field = -2.350402 +- 2e-3
! expect charge = 2.350402 +- 2e-3

TITLE 'Double layer'
COORDINATES cartesian1
VARIABLES phi, cp, cm
DEFINITIONS
  phi0 = 2
  L = 12
  g = tanh(phi0/4)*exp(-x)
  gouy_chapman = 2*ln((1 + g)/(1 - g))
INITIAL VALUES
  phi = phi0*exp(-x)  cp = 1  cm = 1
EQUATIONS
  phi: dxx(phi) + (cp - cm)/2 = 0
  cp: dx(dx(cp) + cp*dx(phi)) = 0
  cm: dx(dx(cm) - cm*dx(phi)) = 0
BOUNDARIES
  REGION 'electrolyte'
    START (0) POINT VALUE(phi) = phi0 POINT NATURAL(cp) = 0 POINT NATURAL(cm) = 0
    LINE TO (L) POINT VALUE(phi) = 0 POINT VALUE(cp) = 1 POINT VALUE(cm) = 1
PLOTS
  ELEVATION(phi, gouy_chapman) FROM (0) TO (5)
  ELEVATION(cp, cm) FROM (0) TO (5)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(phi, 1) AS 'phi1'
    REPORT VAL(cp, 0) AS 'cp0'
    REPORT VAL(cm, 0) AS 'cm0'
    REPORT VAL(dx(phi), 0) AS 'field'
    REPORT INTEGRAL(cm - cp)/2 AS 'charge'
END
