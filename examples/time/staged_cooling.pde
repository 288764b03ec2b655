! A rod with cold ends cools from a sine profile, once for each of two diffusivities; every stage
! runs its time range again from the initial values, and writes the history of its middle to a file
! of its own. The time error limit is tightened, since the error of each step adds up over the run.
! Exact: u = exp(-D pi^2 t) sin(pi x).
! expect value[1] = 0.3015270 +- 2e-4
! expect value[2] = 0.1123815 +- 2e-4
! expect middle_end[1] = 0.3727078 +- 2e-4
! expect middle_end[2] = 0.1389111 +- 2e-4
! expect middle[1] = 0.6104980 +- 2e-4
! expect middle[2] = 0.3727078 +- 2e-4
! expect middle[3] = 0.3727078 +- 2e-4
! expect middle[4] = 0.1389111 +- 2e-4

TITLE 'Staged cooling'
COORDINATES cartesian1
SELECT stages = 2  terrlim = 1e-5
VARIABLES u
DEFINITIONS
  D = STAGED(1, 2)
INITIAL VALUES u = sin(pi*x)
EQUATIONS
  u: dt(u) = D*dxx(u)
BOUNDARIES
  REGION 1
    START (0) POINT VALUE(u) = 0
    LINE TO (1) POINT VALUE(u) = 0
TIME 0 TO 0.1
PLOTS
  FOR t = 0.1
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.3) AS 'value'
    REPORT VAL(u, 0.5) AS 'middle_end'
HISTORIES
  HISTORY(VAL(u, 0.5)) EXPORT ONLY(0.05, 0.1) FILE 'result_history.txt' FORMAT 'at= #t middle= #1'
END
