! Slow viscous flow starting from rest in a pipe of radius 1 when a pressure drop of 32 over its
! length 4 is switched on at t = 0: the axisymmetric Navier-Stokes equations in the (r, z) plane
! with the axis along y. The radial equation carries the term -ur/r^2 of the vector Laplacian,
! and div(ur, uz) includes the metric. The pressure is found by the penalty method. The flow is
! fully developed at every instant: the inertia terms stay zero, and the pressure falls evenly
! along the pipe from the start, so it starts there rather than at zero, which would leave it at
! odds with its end values and refine the first steps far down. Being linear, it has no
! Laplacian, and the penalty leaves no error here: a moderate one keeps the system well
! conditioned. The speeds start at zero, so each variable has a THRESHOLD.
! Exact: uz = 2 (1 - r^2) - sum over the roots j of J0 of 16 J0(j r) exp(-j^2 t)/(j^3 J1(j)),
! and the flow rate is 2 pi times the integral of uz r dr: pi at the steady state. At t = 0.05,
! 0.1 and 0.5 the centre speed is 0.3992332, 0.7703790 and 1.877037, the speed at r = 1/2
! 0.3787094, 0.6651616 and 1.417623, and the flow rate 0.8665168, 1.450644 and 2.974805.
! With the default error limits the errors of the steps add up as the steps grow, and by t = 0.5
! the flow is 0.2 % ahead of the exact.
! expect centre[1] = 0.3992332 +- 1e-3
! expect centre[2] = 0.7703790 +- 2e-3
! expect centre[3] = 1.877037 +- 0.01
! expect half[2] = 0.6651616 +- 2e-3
! expect rate[1] = 0.8665168 +- 2e-3
! expect rate[3] = 2.974805 +- 0.015
! expect mid_pressure[3] = 16 +- 1e-3
! expect radial[3] = 0 +- 1e-5

TITLE 'Flow starting in a pipe'
COORDINATES ycylinder('r', 'z')
VARIABLES ur(threshold = 0.01), uz(threshold = 0.01), p(threshold = 1)
DEFINITIONS
  mu = 1
  dens = 1
  penalty = 1e3*mu
INITIAL VALUES ur = 0 uz = 0 p = 8*(4 - z)
EQUATIONS
  ur: mu*(div(grad(ur)) - ur/r^2) - dr(p) = dens*(dt(ur) + ur*dr(ur) + uz*dz(ur))
  uz: mu*div(grad(uz)) - dz(p) = dens*(dt(uz) + ur*dr(uz) + uz*dz(uz))
  p: div(grad(p)) = penalty*div(ur, uz)
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(ur) = 0 NATURAL(uz) = 0 VALUE(p) = 32
    LINE TO (1, 0)
    VALUE(ur) = 0 VALUE(uz) = 0 NATURAL(p) = 0
    LINE TO (1, 4)
    VALUE(ur) = 0 NATURAL(uz) = 0 VALUE(p) = 0
    LINE TO (0, 4)
    VALUE(ur) = 0 NATURAL(uz) = 0 NATURAL(p) = 0
    LINE TO CLOSE
TIME 0 TO 0.5
PLOTS
  FOR t = 0.05, 0.1, 0.5
  CONTOUR(uz)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(uz, 0, 2) AS 'centre'
    REPORT VAL(uz, 0.5, 2) AS 'half'
    REPORT INTEGRAL(uz)/4 AS 'rate'
    REPORT VAL(p, 0.5, 2) AS 'mid_pressure'
    REPORT VAL(ur, 0.5, 1) AS 'radial'
END
