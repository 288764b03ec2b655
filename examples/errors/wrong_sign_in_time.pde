! A rod heated inside that radiates from its end, the loss written as for div(grad(u)) on the
! left of its equation, though this one stands on the right: dt(u) = div(grad(u)) + 1. Here the
! condition means heat flowing in, more the hotter the end, and the temperature runs away in a
! finite time; the time step falls until the run stops, and the message names the sign of
! NATURAL among the causes. Written NATURAL(u) = u^4 - 1, the rod settles at u(1) = 2^(1/4).
! expect error "Timestep has fallen below halt threshhold!"
! expect error "a NATURAL or CONTACT condition of the wrong sign"

TITLE 'Radiating rod, sign reversed'
COORDINATES cartesian1
VARIABLES u
INITIAL VALUES
  u = 1
EQUATIONS
  u: dt(u) = div(grad(u)) + 1
BOUNDARIES
  REGION 1
    START (0) POINT NATURAL(u) = 0
    LINE TO (1) POINT NATURAL(u) = -(u^4 - 1)
TIME 0 TO 10
PLOTS
  FOR t = 10
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 1) AS 'end'
END
