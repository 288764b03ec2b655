! Consolidation of a clay layer of thickness H under a load put on at t = 0: the excess pore
! pressure u, 1 throughout at first, drains through the top z = H, held at 0, and not through
! the base z = 0. Terzaghi's equation cv d2u/dz2 = du/dt, with the time factor Tv = cv t/H^2.
! Exact (with M = pi (2m + 1)/2): the degree of consolidation, 1 less the mean pressure,
! 1 - sum 2/M^2 exp(-M^2 Tv), is 0.1128379, 0.2523133, 0.5040878, 0.7639503 and 0.9312597 at
! Tv = 0.01, 0.05, 0.2, 0.5 and 1; the pressure at the base, sum 2 sin(M)/M exp(-M^2 Tv), is still
! 1 at 0.01, then 0.9968692, 0.7723116, 0.3707774 and 0.1079770.
! The top's value differs from the starting one at t = 0: the steps start small there and grow.
! The default TERRLIM leaves the late values about 1e-3 off; TERRLIM 1e-4 about 2e-4, and 2e-5,
! which this script asks for, 5e-5.
! expect degree[1] = 0.1128379 +- 3e-4
! expect degree[2] = 0.2523133 +- 3e-4
! expect degree[3] = 0.5040878 +- 3e-4
! expect degree[4] = 0.7639503 +- 3e-4
! expect degree[5] = 0.9312597 +- 3e-4
! expect base[1] = 1 +- 1e-4
! expect base[3] = 0.7723116 +- 4e-4
! expect base[5] = 0.1079770 +- 4e-4

TITLE 'Terzaghi consolidation'
COORDINATES cartesian1
SELECT terrlim = 2e-5
VARIABLES u
DEFINITIONS
  cv = 1
  H = 1
INITIAL VALUES
  u = 1
EQUATIONS
  u: cv*dxx(u) = dt(u)
BOUNDARIES
  REGION 1
    START (0) POINT NATURAL(u) = 0
    LINE TO (H) POINT VALUE(u) = 0
TIME 0 TO H^2/cv
PLOTS
  FOR t = 0.01, 0.05, 0.2, 0.5, 1
  ELEVATION(u) FROM (0) TO (H)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT 1 - INTEGRAL(u)/H AS 'degree'
    REPORT VAL(u, 0) AS 'base'
END
