! A sphere of radius 1 whose surface is held at 1 warms up until its centre reaches 1/2: HALT
! stops the run at the first step after that. It runs twice, as two stages, with the diffusivity
! 1 and then 2. It starts in the slowest mode, so that the sphere warms in that mode alone.
! Exact: u = 1 - exp(-D pi^2 t) sin(pi r)/(pi r); the centre reaches 1/2 at t = ln 2/(D pi^2),
! 0.0702305 and 0.0351152; the run stops within one step after that, and the steps there are
! about 0.01 long (half that in the second stage). The heat gained, per unit of solid angle, is
! (1 - exp(-D pi^2 t))/pi^2, and equals the time integral of the flux through the surface (a sum
! over the steps).
! expect time[1] = 0.0776 +- 0.0074
! expect time[2] = 0.0388 +- 0.0037
! expect centre_error[1] = 0 +- 1.5e-3
! expect centre_error[2] = 0 +- 1.5e-3
! expect gain_error[1] = 0 +- 2e-4
! expect gain_error[2] = 0 +- 2e-4
! expect balance[1] = 0 +- 2e-4
! expect balance[2] = 0 +- 2e-4

TITLE 'Sphere warmed until its centre reaches half'
COORDINATES sphere1
SELECT stages = 2
VARIABLES u
DEFINITIONS
  D = STAGED(1, 2)
  exact = 1 - exp(-D*pi^2*t)*sin(pi*r)/(pi*r)
  u0 = 1 - sin(pi*r)/(pi*r)
INITIAL VALUES
  u = u0
EQUATIONS
  u: div(D*grad(u)) = dt(u)
BOUNDARIES
  REGION 1
    START (0) LINE TO (1) POINT VALUE(u) = 1
TIME 0 TO 1 HALT VAL(u, 0) > 0.5
PLOTS
  FOR t = 1
  ELEVATION(u, exact) FROM (0) TO (1)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT t AS 'time'
    REPORT VAL(u, 0) AS 'centre'
    REPORT VAL(u, 0) - (1 - exp(-D*pi^2*t)) AS 'centre_error'
    REPORT INTEGRAL(u - u0) - (1 - exp(-D*pi^2*t))/pi^2 AS 'gain_error'
    REPORT INTEGRAL(u - u0) - TINTEGRAL(VAL(D*dr(u), 1)) AS 'balance'
HISTORIES
  HISTORY(VAL(u, 0), VAL(u, 0.5))
END
