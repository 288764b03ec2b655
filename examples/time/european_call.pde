! The price V of a European call option by the Black-Scholes equation, solved forwards in the time
! to expiry tau (the script's t): dV/dtau = 1/2 sigma^2 S^2 V_SS + r S V_S - r V, starting from the
! payoff max(S - K, 0), with strike K = 100, interest r = 0.05 and volatility sigma = 0.2. The
! share price S is the coordinate; a share worth nothing gives an option worth nothing, and far
! above the strike the option is worth the share less the strike discounted.
! The coefficients stand outside the derivatives, as they are written in finance: the equation is
! not in divergence form, and the solver takes it as written.
! Exact: V = S N(d1) - K exp(-r tau) N(d2), d1,2 = (ln(S/K) + (r +- sigma^2/2) tau)/(sigma sqrt(tau)),
! with N the normal distribution, written here by ERF; delta = dV/dS = N(d1).
! The error limit is relative to the range of V, 300 here, so prices come to about a cent.
! expect price[1] = 6.888729 +- 0.03
! expect price[2] = 10.450584 +- 0.03
! expect out_of_money[2] = 1.859420 +- 0.03
! expect in_money[2] = 26.169044 +- 0.03
! expect delta[2] = 0.636831 +- 2e-3
! expect worst[2] = 0 +- 0.03

TITLE 'European call'
COORDINATES cartesian1('S')
VARIABLES V
DEFINITIONS
  K = 100
  rate = 0.05
  sigma = 0.2
  N(z) = (1 + ERF(z/sqrt(2)))/2
  d1 = (ln(MAX(S, 1e-9)/K) + (rate + sigma^2/2)*t)/(sigma*sqrt(t))
  d2 = d1 - sigma*sqrt(t)
  exact = S*N(d1) - K*exp(-rate*t)*N(d2)
INITIAL VALUES
  V = MAX(S - K, 0)
EQUATIONS
  V: dt(V) = 0.5*sigma^2*S^2*dSS(V) + rate*S*dS(V) - rate*V
BOUNDARIES
  REGION 1
    START (0) POINT VALUE(V) = 0
    LINE TO (400) POINT VALUE(V) = 400 - K*exp(-rate*t)
TIME 0 TO 1
PLOTS
  FOR t = 0.5, 1
  ELEVATION(V, exact) FROM (50) TO (150)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(V, 100) AS 'price'
    REPORT VAL(V, 80) AS 'out_of_money'
    REPORT VAL(V, 120) AS 'in_money'
    REPORT VAL(dS(V), 100) AS 'delta'
    REPORT GLOBALMAX(ABS(V - exact)) AS 'worst'
END
