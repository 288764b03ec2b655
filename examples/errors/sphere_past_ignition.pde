! A sphere of reacting material with its surface held cold, in Frank-Kamenetskii's form:
! div(grad(u)) + delta exp(u) = 0 in spherical coordinates, u = 0 at r = 1. Steady states exist
! only for delta up to the critical 3.322; past it the heat released outruns what conduction can
! carry away and the sphere ignites. The run follows the branch of steady states with STAGES,
! delta = 1, 3, 3.3 and then 3.4: the first three converge, the last has nothing to converge to,
! and the run stops with status 1 and says that there may be no steady solution.
! Exact (shooting from the centre, u'(0) = 0, on the lower branch): u(0) = 0.1902660, 0.9584224
! and 1.416643, and the heat leaving the surface, -u'(1), equals what the sphere releases,
! INTEGRAL(delta exp(u)) (per unit solid angle): 0.3594652, 1.442084 and 1.863560. (In a cylinder
! the critical value is 2, and its steady states are known in closed form.)
! expect centre[1] = 0.1902660 +- 1e-5
! expect centre[2] = 0.9584224 +- 1e-5
! expect centre[3] = 1.416643 +- 1e-5
! expect heat_out[3] = 1.863560 +- 1e-5
! expect released[3] = 1.863560 +- 1e-5
! expect error "Solver Failed to Converge!"
! expect error "The Newton iterations ran out without settling: the problem may have no steady"

TITLE 'Sphere past ignition'
COORDINATES sphere1
SELECT stages = 4
VARIABLES u
DEFINITIONS
  delta = STAGED(1, 3, 3.3, 3.4)
EQUATIONS
  u: div(grad(u)) + delta*exp(u) = 0
BOUNDARIES
  REGION 1
    START (0) LINE TO (1) POINT VALUE(u) = 0
PLOTS
  ELEVATION(u) FROM (0) TO (1)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0) AS 'centre'
    REPORT -VAL(dr(u), 1) AS 'heat_out'
    REPORT INTEGRAL(delta*exp(u)) AS 'released'
END
