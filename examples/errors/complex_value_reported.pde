! A REPORT gives one number, and a complex value is two. The coefficient k of a damped wave,
! del2(a) - k*a = 0 with k = COMPLEX(0, 4) and a = 1 on the edges of the unit square, is reported
! as it stands, and the run stops at the REPORT and says how to take a number from it: REAL(k),
! IMAG(k) or CABS(k), its modulus, as the contour does with CABS(a).
! expect error "Line 21 Col 12"
! expect error "A Scalar Value is required."
! expect error "This value is complex: take its REAL or IMAG part, or CABS (the modulus)."

TITLE 'Complex value reported'
SELECT ngrid = 6  regrid = off
VARIABLES a = COMPLEX(ar, ai)
DEFINITIONS
  k = COMPLEX(0, 4)
EQUATIONS
  a: del2(a) - k*a = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(a) = COMPLEX(1, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  CONTOUR(CABS(a))
    REPORT k
END
