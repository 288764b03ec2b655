! The effective conductivity of a checkerboard of two lossy media, as a complex field in a
! periodic cell: the squares of the cell [0, 2] x [0, 2] carry k = 1 and k = 3 + 4i in turn. A mean
! field of 1 drives the current along x; the potential is u = -x + v, where v repeats across the
! cell both ways and is held at one point.
! Exact (Dykhne's duality for a checkerboard): the effective conductivity is sqrt(k1 k2) = 2 + i,
! the same along x and y. The fields are singular at the corners where four squares meet, and
! the currents, the gradients of the solution, are less accurate than its values: at the default
! error limit the conductivity comes 0.4 percent low, at 1e-3 within a quarter of a percent.
! expect effective_real = 2 +- 5e-3
! expect effective_imag = 1 +- 5e-3
TITLE 'Lossy checkerboard'
SELECT errlim = 1e-3
VARIABLES v = COMPLEX(vr, vi)
DEFINITIONS
  k = COMPLEX(1, 0)
  current = -k*grad(v - x)
EQUATIONS
  v: div(k*grad(v - x)) = 0
BOUNDARIES
  REGION 'cell'
    START (0, 0) POINT VALUE(v) = COMPLEX(0, 0)
    LINE TO (2, 0)
    PERIODIC (x - 2, y) LINE TO (2, 2)
    PERIODIC (x, y - 2) LINE TO (0, 2)
    NOBC(v) LINE TO CLOSE
  REGION 'lossy right' k = COMPLEX(3, 4)
    START (1, 0) LINE TO (2, 0) TO (2, 1) TO (1, 1) TO CLOSE
  REGION 'lossy left' k = COMPLEX(3, 4)
    START (0, 1) LINE TO (1, 1) TO (1, 2) TO (0, 2) TO CLOSE
PLOTS
  CONTOUR(vr) PAINTED
  SUMMARY EXPORT FILE 'result.txt'
    REPORT INTEGRAL(REAL(-k*dx(v - x)))/4 AS 'effective_real'
    REPORT INTEGRAL(IMAG(-k*dx(v - x)))/4 AS 'effective_imag'
END
