! Two slabs side by side, insulated outside, the left one hot and the right one cold at first,
! joined through a contact whose conductance is 2 in the first stage and 0.5 in the second. Each
! stage runs through time again, and its summaries at t = 0.05, 0.2 and 1 go one after the other
! into the stage's file.
! Exact (the series of the slabs' modes): with h = 2 the two faces of the contact are 0.708298 and
! 0.206266 at t = 0.05, 0.601798 and 0.290299 at t = 0.2, and the right end is 0.416390 at t = 1;
! with h = 0.5 the faces are 0.892467 and 0.076038, 0.813650 and 0.134961, and the right end
! 0.260386. No heat leaves the slabs: it stays at the hot slab's 1. A MERGE export keeps every
! time of both stages in one file: the left end is 0.933946 and 0.599504 at t = 0.2 and 1 with
! h = 2, then 0.999874 and 0.756684 at t = 0.05 and 1 with h = 0.5.
! expect hot_side[1] = 0.708298 +- 2e-3
! expect cold_side[1] = 0.206266 +- 2e-3
! expect hot_side[2] = 0.601798 +- 2e-3
! expect cold_side[2] = 0.290299 +- 2e-3
! expect right[3] = 0.416390 +- 2e-3
! expect hot_side[4] = 0.892467 +- 2e-3
! expect cold_side[4] = 0.076038 +- 2e-3
! expect hot_side[5] = 0.813650 +- 2e-3
! expect cold_side[5] = 0.134961 +- 2e-3
! expect right[6] = 0.260386 +- 2e-3
! expect heat[6] = 1 +- 1e-4
! expect conductance[3] = 2 +- 0
! expect conductance[4] = 0.5 +- 0
! expect left[2] = 0.933946 +- 2e-3
! expect left[3] = 0.599504 +- 2e-3
! expect left[4] = 0.999874 +- 2e-3
! expect left[6] = 0.756684 +- 2e-3

TITLE 'Slabs with a staged contact'
SELECT stages = 2
VARIABLES u
DEFINITIONS
  k = 1
  u0 = 1
  h = STAGED(2, 0.5)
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
  ELEVATION(u) FROM (0, 0.5) TO (2, 0.5)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.9999, 0.5) AS 'hot_side'
    REPORT VAL(u, 1.0001, 0.5) AS 'cold_side'
    REPORT VAL(u, 2, 0.5) AS 'right'
    REPORT INTEGRAL(u) AS 'heat'
    REPORT h AS 'conductance'
  SUMMARY EXPORT FILE 'result_merged.txt' MERGE
    REPORT VAL(u, 0, 0.5) AS 'left'
HISTORIES
  HISTORY(u) AT (0, 0.5) (2, 0.5)
END
