! A species burnt at a half-order rate, dt(a) = -2 sqrt(a), from a = 1: a = (1 - t)^2 is gone at
! t = 1. There the rate is not smooth in a, the root of a value a step has taken below 0 is
! negative and pushes it back, and the solution chatters about 0 with steps that neither fall to
! the halt threshold nor carry the run on: the run stops with status 1 once many steps have
! made almost no progress. Written 2*sqrt(max(a, 0)), the rate stops at a = 0 and the run ends at
! t = 2 with a = 0, in a fraction of a second.
! expect error "The time steps have stalled: the last 10000 steps took the run"
! expect error "sqrt(max(u, 0)) stops such a rate at u = 0."
! expect error "truly needed are taken with SELECT FIXDT = d"

TITLE 'Half-order reaction burning out'
COORDINATES cartesian1
SELECT ngrid = 4  regrid = off
VARIABLES a
INITIAL VALUES a = 1
EQUATIONS
  a: dt(a) = 0.01*dxx(a) - 2*sqrt(a)
BOUNDARIES
  REGION 1
    START (0) POINT NATURAL(a) = 0
    LINE TO (1) POINT NATURAL(a) = 0
TIME 0 TO 2
PLOTS
  FOR t = 2
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(a, 0.5) AS 'middle'
END
