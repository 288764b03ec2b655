! The Allen-Cahn equation dt(u) = del2(u) + (u - u^3)/eps^2 sorts a field into the phases u = 1
! and u = -1, joined by a thin layer of profile tanh(d/(sqrt(2) eps)) at a distance d from the
! interface. A disc of the phase u = 1 shrinks by the curvature of its rim, dR/dt = -1/R, so
! R^2 = R0^2 - 2t. A quarter of the plane is drawn, with no flux across its sides; R0 = 1 and
! eps = 0.05. The layer, some 0.1 wide, is held by the cubic cells of the first mesh within the
! error limit: the mesh hardly changes as it passes. LEVELS = 0 draws the rim alone.
! The area of the phase is the integral of (u + 1)/2, less the share of the layer's profile,
! which leans outwards on a curved rim: pi/2 w^2 pi^2/24 = 0.00323 for the quarter, w = sqrt(2) eps.
! Exact (sharp interface): the quarter area pi (R0^2 - 2t)/4 is 0.549779 at t = 0.15 and 0.314159
! at t = 0.3; with the layer's share, 0.553009 and 0.317389. Corrections of order eps^2 to the
! speed of the rim remain.
! Each time step meets the error limit, but the rim moves in every one, and their errors add up:
! at the default limit the area at t = 0.3 comes out 2 % large. TERRLIM = 1e-4 keeps it to 0.3 %.
! expect area[1] = 0.553009 +- 2e-3
! expect area[2] = 0.317389 +- 3e-3

TITLE 'Shrinking disc'
SELECT terrlim = 1e-4
VARIABLES u
DEFINITIONS
  eps = 0.05
  R0 = 1
  rad = sqrt(x^2 + y^2)
INITIAL VALUES
  u = tanh((R0 - rad)/(sqrt(2)*eps))
EQUATIONS
  u: dt(u) = del2(u) + (u - u^3)/eps^2
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (2, 0) TO (2, 2) TO (0, 2) TO CLOSE
TIME 0 TO 0.3
PLOTS
  FOR t = 0.15, 0.3
  CONTOUR(u) LEVELS = 0
  GRID(x, y)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT INTEGRAL((u + 1)/2) AS 'area'
    REPORT pi*(R0^2 - 2*t)/4 AS 'sharp'
HISTORIES
  HISTORY(INTEGRAL((u + 1)/2), pi*(R0^2 - 2*t)/4)
END
