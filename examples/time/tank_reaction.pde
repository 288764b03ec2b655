! A well-stirred tank of volume 2, one number with its own equation (a GLOBAL variable), feeds a
! species a into a square through its whole rim, at the rate h (g - a) per unit length, where g
! is the tank's concentration. In the square a meets b and makes c, a + b -> c, at the rate
! k a b. The square starts with no a and with b = 1 + amp cos(pi x) cos(pi y), where the
! amplitude is drawn at random between 0.2 and 0.5; SELECT RANDOM_SEED = 11 makes the run repeat
! to the last digit, with any number of threads: it draws amp = 0.247351 every time.
! Exact: nothing is lost. What the tank gives the square arrives as a, and each reaction turns one
! a and one b into one c, so 2 g + INTEGRAL(a + c) stays at 2 and INTEGRAL(b + c) at 1, whatever
! the amplitude; b starts with INTEGRAL(b) = 1.
! expect amp[1] = 0.247351 +- 1e-6
! expect amp[2] = 0.247351 +- 1e-6
! expect a_held[1] = 2 +- 1e-4
! expect a_held[2] = 2 +- 1e-4
! expect b_held[1] = 1 +- 1e-4
! expect b_held[2] = 1 +- 1e-4

TITLE 'Reacting species fed from a stirred tank'
SELECT random_seed = 11
VARIABLES a(threshold = 0.01), b, c(threshold = 0.01)
GLOBAL VARIABLES g(threshold = 0.01)
DEFINITIONS
  D = 0.1
  k = 2
  h = 0.5
  volume = 2
  r = k*a*b
  amp = CONST(0.2 + RANDOM(0.3))
  inflow = h*(g - a)
INITIAL VALUES
  a = 0
  b = 1 + amp*cos(pi*x)*cos(pi*y)
  c = 0
  g = 1
EQUATIONS
  a: dt(a) = D*div(grad(a)) - r
  b: dt(b) = D*div(grad(b)) - r
  c: dt(c) = 0.5*D*div(grad(c)) + r
  g: volume*dt(g) = -BINTEGRAL(inflow, 'rim')
BOUNDARIES
  REGION 1
    ! The divergence stands on the right, so NATURAL gives the flux out of the square.
    START 'rim' (0, 0) NATURAL(a) = -inflow LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 2
PLOTS
  FOR t = 0.5, 2
  CONTOUR(a)
  CONTOUR(c) PAINTED
  SUMMARY EXPORT FILE 'result.txt'
    REPORT amp
    REPORT g AS 'tank'
    REPORT volume*g + INTEGRAL(a + c) AS 'a_held'
    REPORT INTEGRAL(b + c) AS 'b_held'
    REPORT INTEGRAL(b) AS 'b_left'
HISTORIES
  HISTORY(g, INTEGRAL(c))
END
