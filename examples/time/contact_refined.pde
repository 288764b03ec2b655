! Two slabs side by side, insulated outside and joined through a contact of conductance h = 2;
! at first only the left half of the left slab is hot. The step in the starting values makes the
! mesh refine about x = 0.5 in the first steps and coarsen again as the step smooths out.
! Exact (the series of the slabs' modes, in which each slab has its own cosine and the contact
! couples them): at t = 0.05, 0.2 and 1 the left end is 0.886155, 0.579578 and 0.314298, the two
! faces of the contact 0.092245 and 0.015273, 0.270376 and 0.100600, 0.262699 and 0.219464, and
! the right end 0.000023, 0.021588 and 0.195975. No heat leaves the slabs, so their heat stays at
! the 0.5 they start with; the mesh gives the step a slope a cell wide, which costs about 1e-4 of it.
! expect left[1] = 0.886155 +- 2e-3
! expect left[2] = 0.579578 +- 3e-3
! expect left[3] = 0.314298 +- 2e-3
! expect hot_side[1] = 0.092245 +- 2e-3
! expect cold_side[1] = 0.015273 +- 1e-3
! expect hot_side[2] = 0.270376 +- 2e-3
! expect cold_side[2] = 0.100600 +- 2e-3
! expect hot_side[3] = 0.262699 +- 2e-3
! expect cold_side[3] = 0.219464 +- 2e-3
! expect right[2] = 0.021588 +- 1e-3
! expect right[3] = 0.195975 +- 2e-3
! expect heat[1] = 0.5 +- 5e-4
! expect heat[3] = 0.5 +- 5e-4

TITLE 'Half-heated slab through a contact'
VARIABLES u
DEFINITIONS
  k = 1
  u0 = IF x < 0.5 THEN 1 ELSE 0
  h = 2
INITIAL VALUES u = u0
EQUATIONS
  u: div(k*grad(u)) = dt(u)
BOUNDARIES
  REGION 'hot'
    START (0, 0) LINE TO (1, 0)
    CONTACT(u) = h*JUMP(u) LINE TO (1, 1)
    NOBC(u) LINE TO (0, 1) TO CLOSE
  REGION 'cold' k = 2 u0 = 0
    START (1, 0) LINE TO (2, 0) TO (2, 1) TO (1, 1) TO CLOSE
TIME 0 TO 1
PLOTS
  FOR t = 0.05, 0.2, 1
  CONTOUR(u) PAINTED
  GRID(x, y)
  ELEVATION(u) FROM (0, 0.5) TO (2, 0.5)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0, 0.5) AS 'left'
    REPORT VAL(u, 0.9999, 0.5) AS 'hot_side'
    REPORT VAL(u, 1.0001, 0.5) AS 'cold_side'
    REPORT VAL(u, 2, 0.5) AS 'right'
    REPORT INTEGRAL(u) AS 'heat'
HISTORIES
  HISTORY(u) AT (0, 0.5) (2, 0.5)
END
