! A front of a species that breeds where it is (rate u (1 - u)) and spreads (Fisher's equation),
! u_t = u_xx + u (1 - u), invading the empty right side at a constant speed.
! Exact (Ablowitz and Zeppetella): u = 1/(1 + exp((x - c t)/sqrt(6)))^2 with c = 5/sqrt(6),
! which is 1/2 at x = c t + sqrt(6) ln(sqrt(2) - 1); the ends hold its values.
! The front is pulled by its leading edge, where u is tiny and grows at the rate 1: errors made
! there grow with it and the front runs ahead. At the default ERRLIM it is 0.6 ahead at t = 10;
! at 1e-5, 0.023. The shift is the integral of u - exact, since the front is a step of height 1;
! a shift of 0.06 moves u by at most 7e-3, the steepest slope of the front being 0.12.
! expect shift[1] = 0 +- 0.02
! expect shift[2] = 0 +- 0.06
! expect at_front[2] = 0.5004183 +- 8e-3
! expect behind[2] = 0.9720938 +- 2e-3
! expect ahead[2] = 0.1179313 +- 8e-3

TITLE 'Fisher front'
COORDINATES cartesian1
SELECT errlim = 1e-5
VARIABLES u
DEFINITIONS
  c = 5/sqrt(6)
  exact = 1/(1 + exp((x - c*t)/sqrt(6)))^2
INITIAL VALUES
  u = exact
EQUATIONS
  u: dt(u) = dxx(u) + u*(1 - u)
BOUNDARIES
  REGION 1
    START (-20) POINT VALUE(u) = exact
    LINE TO (40) POINT VALUE(u) = exact
TIME 0 TO 10
PLOTS
  FOR t = 5, 10
  ELEVATION(u, exact) FROM (-20) TO (40)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT INTEGRAL(u - exact) AS 'shift'
    REPORT VAL(u, 18.25) AS 'at_front'
    REPORT VAL(u, 10) AS 'behind'
    REPORT VAL(u, 22) AS 'ahead'
HISTORIES
  HISTORY(VAL(u, 18.25)) AS 'At x = 18.25, which the front reaches at t = 10'
END
