! A slab of solid at its melting point, melted from its face x = 0, held one degree above it from
! t = 0 on (the one-phase Stefan problem, with k = c = 1 and a latent heat of 1, a Stefan number
! of 1). The liquid lies between x = 0 and the front x = s(t), where the temperature is the melting
! point, 0, and the heat that reaches the front melts it: ds/dt = -dT/dx there. The run starts at
! t = 0.1 from the exact state then and follows the front with a moving mesh.
! Exact (Neumann's similarity solution): s = 2 lambda sqrt(t), with lambda exp(lambda^2)
! erf(lambda) = 1/sqrt(pi), lambda = 0.620063; T = 1 - erf(x/(2 sqrt(t)))/erf(lambda). At t = 1
! the front is at 1.240125 and the temperature at x = 0.5 is 0.553923. The front integrates the
! heat flux that reaches it over the whole run, so its error gathers step by step: at the default
! error limit it ends 0.3 percent too far, at 1e-4 within 0.05 percent.
! expect front = 1.240125 +- 2e-3
! expect middle = 0.553923 +- 2e-3
TITLE 'Melting front'
SELECT errlim = 1e-4
COORDINATES cartesian1
VARIABLES
  temp
  xm = MOVE(x)
DEFINITIONS
  lambda0 = 0.6200626
  t0 = 0.1
  s0 = 2*lambda0*sqrt(t0)
INITIAL VALUES
  temp = 1 - erf(x/(2*sqrt(t0)))/erf(lambda0)
EULERIAN EQUATIONS
  temp: dxx(temp) = dt(temp)
  xm: dxx(xm) = 0
BOUNDARIES
  REGION 1
    START (0) POINT VALUE(temp) = 1 POINT VELOCITY(xm) = 0
    LINE TO (s0) POINT VALUE(temp) = 0 POINT VELOCITY(xm) = -dx(temp)
TIME 0.1 TO 1
PLOTS
  FOR t = 1
  ELEVATION(temp) FROM (0) TO (1.24)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT INTEGRAL(1) AS 'front'
    REPORT VAL(temp, 0.5) AS 'middle'
END
