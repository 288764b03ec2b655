! A plot ON REGION with the region's name misspelt: the run stops at the name, and the next line
! lists the names that the script does give to its regions.
! expect error "Line 20 Col 24"
! expect error "Unknown REGION name."
! expect error "The names of the regions are 'plate', 'insert'."

TITLE 'Plate with an insert'
VARIABLES u
DEFINITIONS
  k = 1
EQUATIONS
  u: div(k*grad(u)) + 1 = 0
BOUNDARIES
  REGION 'plate'
    START (0, 0) VALUE(u) = 0
    LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
  REGION 'insert' k = 5
    START (0.25, 0.25) LINE TO (0.75, 0.25) TO (0.75, 0.75) TO (0.25, 0.75) TO CLOSE
PLOTS
  CONTOUR(u) ON REGION 'insret'
END
