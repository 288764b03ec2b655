! Fully developed viscous flow along a straight duct of rectangular section a by b, driven by the
! pressure gradient G: mu del2(w) + G = 0 for the speed w along the duct, held at 0 on its walls,
! free at its ends. Two stages, for a section 1 by 0.5 and a square one; the speed is drawn on a
! cut across the duct.
! Exact (the series of the rectangle, with n odd):
! flow rate G a b^3/(12 mu) (1 - 192 b/(pi^5 a) sum tanh(n pi a/(2 b))/n^5), 7.146302e-3 and
! 0.03514425, and the speed at the centre 0.02846796 and 0.07367135.
! expect flow_rate[1] = 7.146302e-3 +- 1e-5
! expect flow_rate[2] = 0.03514425 +- 3e-5
! expect centre[1] = 0.02846796 +- 3e-5
! expect centre[2] = 0.07367135 +- 6e-5

TITLE 'Flow along a rectangular duct'
COORDINATES cartesian3
VARIABLES w
DEFINITIONS
  mu = 1
  G = 1
  L = 2
  a = 1
  b = STAGED(0.5, 1)
EQUATIONS
  w: mu*div(grad(w)) + G = 0
EXTRUSION z = 0, L
BOUNDARIES
  SURFACE 1 NATURAL(w) = 0
  SURFACE 2 NATURAL(w) = 0
  REGION 1
    START (-a/2, -b/2) VALUE(w) = 0
    LINE TO (a/2, -b/2) TO (a/2, b/2) TO (-a/2, b/2) TO CLOSE
PLOTS
  CONTOUR(w) ON z = L/2 PAINTED EPS
  ELEVATION(w) FROM (-a/2, 0, L/2) TO (a/2, 0, L/2)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT INTEGRAL(w)/L AS 'flow_rate'
    REPORT VAL(w, 0, 0, L/2) AS 'centre'
END
