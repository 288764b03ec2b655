! The second half of the cooling run, started from the first half's restart file after its
! element order was changed: the file's values belong to cubic elements, so it is refused, and
! the message says why.
! after restart_first.pde
! expect error "The file holds 451 values of U where this mesh carries 358: it was written with another SELECT ORDER, which a restart must keep."

TITLE 'Cooling, second half, quadratic'
SELECT order = 2  regrid = off  ngrid = 6  errlim = 1e-5
VARIABLES u
INITIAL VALUES
  RESTART('restart_first_output/restart_first_restart.xfr')
EQUATIONS
  u: div(grad(u)) = dt(u)
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0
    LINE TO (pi, 0) TO (pi, pi) TO (0, pi) TO CLOSE
TIME 0.25 TO 0.5
PLOTS
  FOR t = 0.5
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, pi/2, pi/2) AS 'full_time'
END
