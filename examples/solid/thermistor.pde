! A resistor with a narrow neck heats itself: the current of the potential V makes the heat
! sigma |grad V|^2, and its conductivity falls as it warms, sigma = 1/(1 + beta T). Both ends are
! electrodes held at T = 0, one at V = 0 and one at V0; the sides are insulated. Solved in three
! stages for V0 = 1, 2 and 4, each starting from the last.
! Exact, whatever the shape: since div(sigma V grad V) = sigma |grad V|^2 when div(sigma grad V)
! = 0, the two equations together give div(sigma grad(F(T) + V^2/2)) = 0 with F' = k/sigma, so
! F(T) = V (V0 - V)/2 everywhere: T + beta T^2/2 = V (V0 - V)/2 with k = 1. The hottest place is
! the whole surface V = V0/2, which by symmetry is the plane x = 2 through the neck, where
! T + beta T^2/2 = V0^2/8: T = 0.1213203, 0.4494897 and 1.464102. With a constant conductivity
! (beta = 0) the law is the same, T = V (V0 - V)/2.
! expect hottest[1] = 0.1213203 +- 2e-4
! expect hottest[2] = 0.4494897 +- 5e-4
! expect hottest[3] = 1.464102 +- 1.5e-3
! expect neck[3] = 1.464102 +- 5e-4
! expect law[3] = 0 +- 1.5e-3

TITLE 'Thermistor'
COORDINATES cartesian3
VARIABLES V, temp
DEFINITIONS
  V0 = STAGED(1, 2, 4)
  beta = 0.5
  sigma = 1/(1 + beta*temp)
  k = 1
EQUATIONS
  V: div(sigma*grad(V)) = 0
  temp: div(k*grad(temp)) + sigma*grad(V)^2 = 0
EXTRUSION z = 0, 0.5
BOUNDARIES
  REGION 'resistor'
    START (0, 0) LINE TO (1.5, 0) TO (2, 0.3) TO (2.5, 0) TO (4, 0)
    VALUE(V) = V0 VALUE(temp) = 0 LINE TO (4, 1)
    NOBC(V) NOBC(temp) LINE TO (2.5, 1) TO (2, 0.7) TO (1.5, 1) TO (0, 1)
    VALUE(V) = 0 VALUE(temp) = 0 LINE TO CLOSE
PLOTS
  CONTOUR(temp) ON z = 0.25
  CONTOUR(V) ON y = 0.5
  SUMMARY EXPORT FILE 'result.txt'
    REPORT GLOBALMAX(temp) AS 'hottest'
    REPORT VAL(temp, 2, 0.5, 0.4) AS 'neck'
    REPORT VAL(temp + beta*temp^2/2 - V*(V0 - V)/2, 1.8, 0.4, 0.1) AS 'law'
END
