! The Graetz problem: heat taken up by a fully developed laminar flow in a pipe of radius 1 whose
! wall is held at a new temperature, or heated at a steady rate, from z = 0 on. Along a long pipe
! the heat carried along the axis by conduction is small beside what the flow carries, so the
! distance along the pipe plays the part of time: with the flow's mean speed 1 and unit
! diffusivity, div(grad(T)) = u(r) dT/dz, u = 2 (1 - r^2), is solved across the pipe in time.
! The wall temperature is tw's: fluid entering at 1 meets a wall held at 0. tq's wall passes the
! flux 1 into fluid entering at 0. Nusselt's number 2 q/(T_wall - T_bulk), the bulk temperature
! weighted by the flow, tends to Graetz's 3.6568 for the held wall and to 48/11 = 4.3636 for the
! heated one; the heated flow's bulk temperature rises by 2 for each unit of length.
! expect nu_w[2] = 3.65679 +- 2e-3
! expect nu_w[3] = 3.65679 +- 2e-3
! expect nu_q[3] = 4.363636 +- 2e-3
! expect bulk_q[1] = 0.2 +- 1e-4
! expect bulk_q[3] = 2 +- 1e-4

TITLE 'Graetz problem'
COORDINATES cylinder1
VARIABLES
  tw
  tq(THRESHOLD = 0.01)
DEFINITIONS
  u = 2*(1 - r^2)
  bulk_w = INTEGRAL(u*tw)/INTEGRAL(u)
  bulk_q = INTEGRAL(u*tq)/INTEGRAL(u)
INITIAL VALUES
  tw = 1
  tq = 0
EQUATIONS
  tw: div(grad(tw)) = u*dt(tw)
  tq: div(grad(tq)) = u*dt(tq)
BOUNDARIES
  REGION 1
    START (0) POINT NATURAL(tw) = 0 POINT NATURAL(tq) = 0
    LINE TO (1) POINT VALUE(tw) = 0 POINT NATURAL(tq) = 1
TIME 0 TO 1
PLOTS
  FOR t = 0.1, 0.5, 1
  ELEVATION(tw, tq) FROM (0) TO (1)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT -2*VAL(dr(tw), 1)/bulk_w AS 'nu_w'
    REPORT 2/(VAL(tq, 1) - bulk_q) AS 'nu_q'
    REPORT bulk_q AS 'bulk_q'
END
