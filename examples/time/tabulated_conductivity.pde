! Heat in a plate whose conductivity is read from a table file written by hand, on unevenly spaced
! points: k = 1 + x + y at x = 0, 0.1, 0.3, 0.6, 1 and y = 0, 0.5, 0.7, 1. The file lists the
! values with x running fastest, one line for each y; the table is read between its points by
! straight lines in x and in y, which hold 1 + x + y exactly.
!   dt(u) = div(k grad(u)) - 1 - 6 t, with u held at its exact value on the edges.
! Exact: u = x^2 + y + t (2 + 4 x + 2 y), so 5.75 at the centre at t = 1, and k = 1.98 at
! (0.37, 0.61). Each step carries u exactly, since u is quadratic in space and linear in time.
! needs tabulated_conductivity.tbl
! expect k_read = 1.98 +- 1e-6
! expect mid = 5.75 +- 1e-5
! expect worst = 0 +- 1e-6

TITLE 'Tabulated conductivity'
VARIABLES u(threshold = 0.1)
DEFINITIONS
  k = TABLE('tabulated_conductivity.tbl')
  exact = x^2 + y + t*(2 + 4*x + 2*y)
INITIAL VALUES u = x^2 + y
EQUATIONS
  u: dt(u) = div(k*grad(u)) - 1 - 6*t
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = exact LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 1
PLOTS
  FOR t = 1
  CONTOUR(u)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(k, 0.37, 0.61) AS 'k_read'
    REPORT VAL(u, 0.5, 0.5) AS 'mid'
    REPORT GLOBALMAX(abs(u - exact)) AS 'worst'
END
