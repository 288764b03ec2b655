! An L-shaped room, a 4 by 4 square less a 2 by 2 corner, cools from 20 degrees through a window of
! width 1 in one wall, the other walls insulated: rhoc*dt(T) = div(k*grad(T)), and on the window
! k dT/dn = -h*(T - Tout), the sign NATURAL takes with the divergence on the left. The room conducts
! so well (h*4/k = 0.004) that it stays nearly even, and its mean follows the lumped cooling law
! Tout + (T0 - Tout)*exp(-h*Lw*t/(rhoc*A)) = 3.777512 at t = 200. The true mean lies about 0.15 %
! above it, since the air by the window is the coolest and loses less than the mean would; at the
! default ERRLIM the time steps' error is of the same size (3.77495 here, 3.78264 at ERRLIM 1e-4).
! The heat gained plus the heat lost through the window, TINTEGRAL of its BINTEGRAL, is zero up to
! the error of the time steps.
! expect mean[1] = 13.18481 +- 0.02
! expect mean[3] = 3.777512 +- 0.02
! expect balance[3] = 0 +- 0.5

TITLE 'An L-shaped room cooling through a window'
VARIABLES temp
DEFINITIONS
  k = 100
  rhoc = 1
  h = 0.1
  Tout = 0
  T0 = 20
  A = 12    ! the floor's area
  Lw = 1    ! the window's width
  lumped = Tout + (T0 - Tout)*EXP(-h*Lw*t/(rhoc*A))
INITIAL VALUES
  temp = T0
EQUATIONS
  temp: div(k*grad(temp)) = rhoc*dt(temp)
BOUNDARIES
  REGION 'room'
    START (0, 0) NATURAL(temp) = 0
    LINE TO (4, 0) TO (4, 2) TO (2, 2) TO (2, 4) TO (1.5, 4)
    NATURAL(temp) = -h*(temp - Tout)
    LABEL 'window' LINE TO (0.5, 4) ENDLABEL 'window'
    NATURAL(temp) = 0
    LINE TO (0, 4) TO CLOSE
TIME 0 TO 200
PLOTS
  FOR t = 50 100 200
    CONTOUR(temp) PAINTED
    SUMMARY EXPORT FILE 'result.txt'
      REPORT INTEGRAL(temp)/A AS 'mean'
      REPORT lumped AS 'lumped'
      REPORT INTEGRAL(rhoc*(temp - T0)) + TINTEGRAL(BINTEGRAL(h*(temp - Tout), 'window'))
        AS 'balance'
HISTORIES
  HISTORY(INTEGRAL(temp)/A, lumped)
END
