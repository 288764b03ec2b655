! A damped wave u in a cell that repeats along x with a shift of phase: u(x + 1, y) = e^(i beta) u(x, y),
! the Bloch condition of a wave that crosses a periodic medium at the wavenumber beta. PERIODIC
! takes the values of its image unchanged, so the script solves for the envelope w = e^(-i beta x) u,
! which does repeat: the equation div(grad(u)) + (kap2 + i sigma) u = 0 becomes
! div(grad(w)) + 2 i beta dx(w) + (kap2 - beta^2 + i sigma) w = 0. The bottom is driven with
! u = e^(i beta x) (1 + e^(2 pi i x)/2), the top is insulated.
! Exact: w = g(beta, y) + e^(2 pi i x) g(beta + 2 pi, y)/2 with g(c, y) = cosh(q (1 - y))/cosh(q),
! q^2 = c^2 - kap2 - i sigma. So u = -1.5786957 - 0.0433721i at (0.3, 0.4) and
! 1.2931784 + 0.8310532i at (0.8, 1), the integral of |u|^2 over the cell is 1.1198433, and u at
! x = 1 is e^(i beta) times u at x = 0.
! expect ur1 = -1.5786957 +- 1e-5
! expect ui1 = -0.0433721 +- 1e-5
! expect ur2 = 1.2931784 +- 1e-5
! expect ui2 = 0.8310532 +- 1e-5
! expect bloch = 0 +- 1e-6
! expect power = 1.1198433 +- 1e-5

TITLE 'Bloch wave in a periodic cell'
VARIABLES w = COMPLEX(wr, wi)
DEFINITIONS
  kap2 = 30
  sigma = 2
  beta = 1
  ur = cos(beta*x)*wr - sin(beta*x)*wi     ! u = e^(i beta x) w
  ui = sin(beta*x)*wr + cos(beta*x)*wi
EQUATIONS
  w: div(grad(w)) + COMPLEX(0, 2*beta)*dx(w) + COMPLEX(kap2 - beta^2, sigma)*w = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(w) = COMPLEX(1 + 0.5*cos(2*pi*x), 0.5*sin(2*pi*x)) LINE TO (1, 0)
    PERIODIC (x - 1, y) LINE TO (1, 1)
    NATURAL(w) = COMPLEX(0, 0) LINE TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(ur)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(ur, 0.3, 0.4) AS 'ur1'
    REPORT VAL(ui, 0.3, 0.4) AS 'ui1'
    REPORT VAL(ur, 0.8, 1) AS 'ur2'
    REPORT VAL(ui, 0.8, 1) AS 'ui2'
    REPORT VAL(ur, 1, 0.5) - (cos(beta)*VAL(ur, 0, 0.5) - sin(beta)*VAL(ui, 0, 0.5)) AS 'bloch'
    REPORT INTEGRAL(wr^2 + wi^2) AS 'power'
END
