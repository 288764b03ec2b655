! A slab whose conductivity grows with its temperature, k = 1 + u^2, grows to the right at speed
! 1/2 while it cools; a source makes u = exp(-t) sin(x) the exact solution wherever the slab is.
! Its history is kept at two points, one of which the slab reaches only at t = 0.5.
! Exact: div((1 + u^2) grad(u)) = -(1 + u^2) u + 2 u c^2 with c = exp(-t) cos(x), so the source
! is u^3 - 2 u c^2. At t = 1 the slab is 1.5 long, and u(0.5) = exp(-1) sin(0.5) = 0.176370,
! u(1.25) = exp(-1) sin(1.25) = 0.349112; at t = 0.5, u(0.5) = 0.290786 and the new end, at
! x = 1.25, exp(-1/2) sin(1.25) = 0.575588. The history at x = 1.25 ends at 0.349112 too; until
! the slab gets there the point lies in no cell, and what a history records there is 0.
! expect area[1] = 0.625 +- 1e-6
! expect area[2] = 0.75 +- 1e-6
! expect near[1] = 0.290786 +- 3e-4
! expect near[2] = 0.176370 +- 2e-4
! expect new_part[1] = 0.575588 +- 3e-4
! expect new_part[2] = 0.349112 +- 3e-4
! expect error = 0 +- 2e-4
! expect a = 0.176370 +- 2e-4
! expect b[1] = 0 +- 1e-12
! expect b = 0.349112 +- 3e-4

TITLE 'Nonlinear growing slab'
VARIABLES
  u
  xm = MOVE(x)
DEFINITIONS
  ue = exp(-t)*sin(x)
  ce = exp(-t)*cos(x)
  k = 1 + u^2
  source = ue^3 - 2*ue*ce^2
INITIAL VALUES u = sin(x)
EULERIAN EQUATIONS
  u: dt(u) = div(k*grad(u)) + source
  xm: div(grad(xm)) = 0
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0)
    VALUE(u) = exp(-t)*sin(1 + t/2) VELOCITY(xm) = 0.5 LINE TO (1, 0.5)
    NOBC(u) NOBC(xm) LINE TO (0, 0.5)
    VALUE(u) = 0 VELOCITY(xm) = 0 LINE TO CLOSE
TIME 0 TO 1
PLOTS
  FOR t = 0.5, 1
  GRID(x, y)
  CONTOUR(u - ue)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT INTEGRAL(1) AS 'area'
    REPORT VAL(u, 0.5, 0.25) AS 'near'
    REPORT VAL(u, 1.25, 0.25) AS 'new_part'
    REPORT VAL(u - ue, 0.8, 0.1) AS 'error'
HISTORIES
  HISTORY(u) AT (0.5, 0.25) (1.25, 0.25) EXPORT FILE 'result_history.txt' FORMAT 't= #t a= #1 b= #2'
END
