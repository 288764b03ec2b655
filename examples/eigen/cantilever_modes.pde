! Free bending vibration of a uniform cantilever (Euler and Bernoulli's beam) of unit length,
! stiffness and mass per length: w'''' = lambda w, lambda the square of the angular frequency.
! The bending moment m = w'' is a second variable. The clamped end holds w = 0 and, as the natural
! condition of m's equation, w' = 0; the free end has no moment (m = 0) and no shear (m' = 0, the
! natural condition of w's equation).
! Exact: lambda = (beta L)^4, where cos(beta L) cosh(beta L) = -1: beta L = 1.875104, 4.694091,
! 7.854757. The tip's share of the mean square shape is 4 for every mode of a cantilever.
! expect lambda[1] = 12.36236 +- 2e-3
! expect lambda[2] = 485.5188 +- 0.1
! expect lambda[3] = 3806.546 +- 1
! expect tip_share[1] = 4 +- 1e-3
! expect tip_share[3] = 4 +- 1e-3

TITLE 'Cantilever modes'
COORDINATES cartesian1
SELECT modes = 3
VARIABLES w, m
EQUATIONS
  w: dxx(m) - lambda*w = 0
  m: dxx(w) - m = 0
BOUNDARIES
  REGION 1
    START (0) POINT VALUE(w) = 0 POINT NATURAL(m) = 0
    LINE TO (1) POINT VALUE(m) = 0 POINT NATURAL(w) = 0
PLOTS
  ELEVATION(w) FROM (0) TO (1)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT LAMBDA AS 'lambda'
    REPORT VAL(w, 1)^2/INTEGRAL(w^2) AS 'tip_share'
END
