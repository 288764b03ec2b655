! A ball of radius 1 with its surface held cold cools from the lowest radial mode; the mesh is
! refined and thinned as the run goes. An elevation writes its values with a FORMAT, and the
! centre's history is written only at the start and at two times between the plot times.
! Exact: u = exp(-pi^2 t) sin(pi r)/r, pi times the decay at the centre and twice it at r = 1/2.
! Integrals in one-dimensional spherical coordinates are per unit solid angle: the heat is the
! decay over pi. At default controls the decay is right to about 0.3 %. At the centre the
! initial value is the limit pi of sin(pi r)/r, which the quotient itself would give as 0/0 = 0.
! expect time[1] = 0.05 +- 1e-6
! expect centre[1] = 1.917936 +- 2e-3
! expect time[2] = 0.1 +- 1e-6
! expect centre[2] = 1.170896 +- 6e-3
! expect half[2] = 0.7454157 +- 4e-3
! expect heat[2] = 0.1186366 +- 6e-4
! expect profile[1] = 1.917936 +- 2e-3
! expect profile[2] = 1.220996 +- 2e-3
! expect profile[3] = 0 +- 1e-9
! expect profile[5] = 0.7454157 +- 4e-3
! expect centre_history[1] = 3.141593 +- 1e-6
! expect centre_history[2] = 2.454664 +- 1e-3
! expect centre_history[3] = 1.498567 +- 4e-3

TITLE 'Cooling ball'
COORDINATES sphere1
VARIABLES u
INITIAL VALUES u = IF r > 0 THEN sin(pi*r)/r ELSE pi
EQUATIONS
  u: dt(u) = div(grad(u))
BOUNDARIES
  REGION 1
    START (0) POINT NATURAL(u) = 0
    LINE TO (1) POINT VALUE(u) = 0
TIME 0 TO 0.1
PLOTS
  FOR t = 0.05, 0.1
  ELEVATION(u) FROM (0) TO (1)
  ELEVATION(u) FROM (0) TO (1) EXPORT(3) FORMAT 'profile= #1 at= #x' FILE 'result_profile.txt'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT t AS 'time'
    REPORT VAL(u, 0) AS 'centre'
    REPORT VAL(u, 0.5) AS 'half'
    REPORT INTEGRAL(u) AS 'heat'
HISTORIES
  HISTORY(u) AT (0) EXPORT ONLY(0, 0.025, 0.075) FORMAT 'centre_history= #1' FILE 'result_history.txt'
END
