! A solute carried along a channel at Peclet number 200 against a held outlet, c = 0 at x = 1:
! all the change happens in a layer 1/200 thick at the outlet, which the first mesh cannot hold.
! div(D grad(c)) - dx(c) = 0 with D = 1/200, c = 1 at the inlet and insulated walls.
! Exact: c = (1 - exp(200 (x - 1)))/(1 - exp(-200)), so c = 1 - exp(-2) = 0.8646647 at x = 0.99,
! 1 - exp(-1) = 0.6321206 at x = 0.995, 0.1812692 at x = 0.999, and the outlet of height 0.5
! takes the diffusive flux 0.5. ERRLIM bounds the error of the values relative to their range;
! a flux is a derivative, taken where the layer is steepest, and is less accurate: with the
! default ERRLIM 2e-3 the values are 3% off in the layer and the outflux 0.460, which is why this
! script asks for 1e-4 (outflux 0.4989).
! expect middle = 1 +- 1e-6
! expect c099 = 0.8646647 +- 6e-4
! expect c0995 = 0.6321206 +- 6e-4
! expect c0999 = 0.1812692 +- 6e-4
! expect lowest = 0 +- 1e-6
! expect outflux = 0.5 +- 3e-3
! expect worst = 0 +- 2e-3

TITLE 'Outlet layer'
SELECT errlim = 1e-4
VARIABLES c
DEFINITIONS
  Pe = 200
  D = 1/Pe
  exact = (1 - exp(Pe*(x - 1)))/(1 - exp(-Pe))
EQUATIONS
  c: div(D*grad(c)) - dx(c) = 0
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0)
    LABEL 'outlet' VALUE(c) = 0 LINE TO (1, 0.5) ENDLABEL 'outlet'
    NATURAL(c) = 0 LINE TO (0, 0.5)
    VALUE(c) = 1 LINE TO CLOSE
PLOTS
  CONTOUR(c)
  ELEVATION(c, exact) FROM (0.9, 0.25) TO (1, 0.25)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(c, 0.5, 0.25) AS 'middle'
    REPORT VAL(c, 0.99, 0.25) AS 'c099'
    REPORT VAL(c, 0.995, 0.1) AS 'c0995'
    REPORT VAL(c, 0.999, 0.4) AS 'c0999'
    REPORT GLOBALMIN(c) AS 'lowest'
    REPORT BINTEGRAL(-D*dx(c), 'outlet') AS 'outflux'
    REPORT GLOBALMAX(abs(c - exact)) AS 'worst'
END
