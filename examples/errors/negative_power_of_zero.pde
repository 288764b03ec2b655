! A whole negative power of zero has no value, just as a division by zero has none.
! expect error "Negative Power of Zero"

DEFINITIONS gap = x - 0.5
BOUNDARIES
  REGION 1 START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  SUMMARY
    REPORT VAL(gap^(-2), 0.5, 0.5)
END
