! A complex value divided by zero has no value, as a real one has none.
! expect error "Reciprocal of Zero"

DEFINITIONS
  gap = x - 0.5
  z = COMPLEX(1, 2)/COMPLEX(gap, 0)
BOUNDARIES
  REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  SUMMARY
    REPORT VAL(REAL(z), 0.5, 0.5)
END
