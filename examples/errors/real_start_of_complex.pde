! A complex variable started from a plain number: a = 0 is real, and a COMPLEX variable takes a
! complex value, here COMPLEX(0, 0), as its conditions do. The run stops at the value and says how
! to write it.
! expect error "Line 11 Col 7"
! expect error "Complex value required"
! expect error "A is complex: a real value g is written COMPLEX(g, 0)."

TITLE 'Complex wave started from a real number'
VARIABLES a = COMPLEX(ar, ai)
INITIAL VALUES
  a = 0
EQUATIONS
  a: dt(a) = del2(a) - COMPLEX(0, 4)*a
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(a) = COMPLEX(1, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 0.5
PLOTS
  FOR t = 0.5
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(ar, 0.5, 0.5) AS 'middle'
END
