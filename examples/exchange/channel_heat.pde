! Heat carried by the flow that channel_write.pde wrote: the velocity is read from its transfer
! file, on a mesh of this script's own. The plates are held at temp = x, a steady rise along the
! channel, and the same gradient of temperature enters and leaves at the ends. The faster fluid
! in the middle of the channel comes from cooler parts upstream, so it is cooler than the plates
! beside it.
! Exact: temp = x + theta(y), where kappa theta'' = u(y) dtemp/dx = 6 y (1 - y) with
! theta(0) = theta(1) = 0: theta = (y^3 - y^4/2 - y/2)/kappa, -1.5625 at mid-channel and
! -1.113281 at y = 1/4 with kappa = 0.1.
! after channel_write.pde
! expect speed = 1.5 +- 5e-3
! expect middle = 0.4375 +- 1.5e-3
! expect quarter = -1.113281 +- 1.5e-3
! expect late = -1.5625 +- 1.5e-3
! expect worst = 0 +- 3e-3

TITLE 'Heat carried by a channel flow that was read'
VARIABLES temp
DEFINITIONS
  TRANSFER('channel_write_output/flow.xfr', u, v)
  kappa = 0.1
  gradient = 1
  theta = gradient/kappa*(y^3 - y^4/2 - y/2)
EQUATIONS
  temp: kappa*div(grad(temp)) = u*dx(temp) + v*dy(temp)
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(temp) = gradient*x
    LINE TO (4, 0)
    NATURAL(temp) = kappa*gradient
    LINE TO (4, 1)
    VALUE(temp) = gradient*x
    LINE TO (0, 1)
    NATURAL(temp) = -kappa*gradient
    LINE TO CLOSE
PLOTS
  CONTOUR(temp)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 2, 0.5) AS 'speed'
    REPORT VAL(temp, 2, 0.5) AS 'middle'
    REPORT VAL(temp - gradient*x, 1, 0.25) AS 'quarter'
    REPORT VAL(temp - gradient*x, 3.5, 0.5) AS 'late'
    REPORT GLOBALMAX(abs(temp - gradient*x - theta)) AS 'worst'
END
