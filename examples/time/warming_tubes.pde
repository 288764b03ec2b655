! Two tubes, one inside the other, 1 < r < 2 of conductivity 1 and 2 < r < 3 of conductivity 2,
! joined by an imperfect contact of resistance 0.5 and drawn in the (r, z) plane with the axis
! along y; the ends are insulated. Cold at first, the bore is warmed to 1 over the first 0.1 s
! and the outer wall stays at 0; the mesh follows the warming and the run goes on until the
! heat flows steadily.
! Exact at steady state: the resistances of the walls per radian, ln(2)/1 and ln(3/2)/2, and
! the contact's, 0.5/2 at r = 2, add up; the heat per radian and length is q = 1/sum = 0.8726919,
! u = 1 - q ln(r) inside and q ln(3/r)/2 outside, and the heat flow per length is 2 pi q. The
! run is still 8e-5 from it at t = 3 and within 1e-5 at t = 5; by t = 20 nothing of the start is left.
! expect inside = 0.3951397 +- 1e-4
! expect outside = 0.1769012 +- 1e-4
! expect mid = 0.6461539 +- 1e-4
! expect heat_flow = 5.4832851 +- 1e-4

TITLE 'Warming tubes with a contact'
COORDINATES ycylinder('r', 'z')
VARIABLES u(threshold = 0.1)
DEFINITIONS
  k = 1
  resistance = 0.5
EQUATIONS
  u: div(k*grad(u)) = dt(u)
BOUNDARIES
  REGION 'inner'
    START (1, 0) LINE TO (2, 0)
    CONTACT(u) = JUMP(u)/resistance LINE TO (2, 1)
    NOBC(u) LINE TO (1, 1)
    VALUE(u) = URAMP(t, t - 0.1) LINE TO CLOSE
  REGION 'outer' k = 2
    START (2, 0) LINE TO (3, 0)
    VALUE(u) = 0 LINE TO (3, 1)
    NOBC(u) LINE TO (2, 1) TO CLOSE
TIME 0 TO 20
PLOTS
  FOR t = 20
  ELEVATION(u) FROM (1, 0.5) TO (3, 0.5)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 1.9999, 0.5) AS 'inside'
    REPORT VAL(u, 2.0001, 0.5) AS 'outside'
    REPORT VAL(u, 1.5, 0.5) AS 'mid'
    REPORT VAL(-2*pi*r*k*dr(u), 2.5, 0.5) AS 'heat_flow'
END
