! The implied volatility of an option: the sigma at which the Black-Scholes price of a European
! call (strike 100, interest 0.05, one year to expiry, share price 100) equals the price that the
! market asks, 10.450584. The equation is that of examples/time/european_call.pde; the search
! runs it through its whole time range for each trial sigma, between the bounds 0.01 and 1.
! The squared miss is multiplied up by 1e4, since the search ends on an absolute spread.
! Exact: sigma = 0.2 gives that price by the closed form. The solved price at 0.2 is about a cent
! high, so the search settles a little lower, at 0.1996, where the solved price meets the market's.
! expect sigma = 0.2 +- 1.5e-3
! expect price = 10.450584 +- 0.01

TITLE 'Implied volatility'
COORDINATES cartesian1('S')
VARIABLES V
DEFINITIONS
  K = 100
  rate = 0.05
  sigma = 0.3
  market = 10.450584
INITIAL VALUES
  V = MAX(S - K, 0)
EQUATIONS
  V: dt(V) = 0.5*sigma^2*S^2*dSS(V) + rate*S*dS(V) - rate*V
BOUNDARIES
  REGION 1
    START (0) POINT VALUE(V) = 0
    LINE TO (400) POINT VALUE(V) = 400 - K*exp(-rate*t)
TIME 0 TO 1
MINIMIZE 1e4*(VAL(V, 100) - market)^2 VERSUS sigma(0.3, 0.2, 0.01, 1)
PLOTS
  FOR t = 1
  ELEVATION(V) FROM (50) TO (150)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT sigma AS 'sigma'
    REPORT VAL(V, 100) AS 'price'
END
