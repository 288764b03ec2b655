! Euler buckling of a column of unit length and bending stiffness, clamped at its foot and free at
! its top, under an end load P: the load is the eigenvalue. With the bending moment m = w'' as a
! second variable, (w'' )'' + P w'' = 0 is written as the divergence of the shear, m' + P w', so
! that the free top's condition of no shear is the natural one and no moment is VALUE(m) = 0; the
! clamped foot holds w = 0 and w' = 0, the natural condition of m's equation.
! Exact: P = (2n - 1)^2 pi^2/4, so pi^2 EI/(K L)^2 with K = 2 for the lowest. (The same two
! equations, clamped at both ends, give 4 pi^2 and 8.183^2; clamped and pinned, 4.4934^2.)
! expect load[1] = 2.467401 +- 1e-4
! expect load[2] = 22.20661 +- 2e-3
! expect load[3] = 61.68503 +- 1e-2
! expect ratio[1] = 0.25 +- 1e-5

TITLE 'Buckling of a flagpole'
COORDINATES cartesian1
SELECT modes = 3
VARIABLES w, m
EQUATIONS
  w: dx(dx(m) + lambda*dx(w)) = 0
  m: dxx(w) - m = 0
BOUNDARIES
  REGION 1
    START (0) POINT VALUE(w) = 0 POINT NATURAL(m) = 0
    LINE TO (1) POINT VALUE(m) = 0 POINT NATURAL(w) = 0
PLOTS
  ELEVATION(w) FROM (0) TO (1)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT LAMBDA AS 'load'
    REPORT LAMBDA/pi^2 AS 'ratio'
END
