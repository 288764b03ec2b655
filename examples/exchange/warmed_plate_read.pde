! Conduction through a plate whose conductivity is the table that warmed_plate_write.pde wrote at
! its last plot time, k = 2 + x y. The table is read between its points by straight lines in x and
! in y, which hold 2 + x y exactly. The right edge lets out the flux of w = x^2; the others hold w.
! Exact: w = x^2 solves div(k grad(w)) = 4 + 4 x y, so 2.25 at (1.5, 0.5), and k = 2.75 there;
! the integral of k over the plate is 5.
! after warmed_plate_write.pde
! expect read_back = 2.75 +- 1e-6
! expect middle = 2.25 +- 1e-6
! expect worst = 0 +- 1e-6
! expect total = 5 +- 1e-5

TITLE 'Conduction through the warmed plate'
VARIABLES w
DEFINITIONS
  k = TABLE('warmed_plate_write_output/warmed_2.tbl')
EQUATIONS
  w: div(k*grad(w)) = 4 + 4*x*y
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(w) = x^2 LINE TO (2, 0)
    NATURAL(w) = k*2*x LINE TO (2, 1)
    VALUE(w) = x^2 LINE TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(w)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(k, 1.5, 0.5) AS 'read_back'
    REPORT VAL(w, 1.5, 0.5) AS 'middle'
    REPORT GLOBALMAX(ABS(w - x^2)) AS 'worst'
    REPORT INTEGRAL(k) AS 'total'
END
