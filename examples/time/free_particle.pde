! A plane wave of a free quantum particle, dt(psi) = i del2(psi), in a box that repeats every 2
! along x; the wave runs along x and has no slope across y.
! Exact: psi = exp(i (pi x - pi^2 t)), whose modulus stays 1.
! expect re_a = -0.6594332 +- 2e-3
! expect im_a = 0.7517631 +- 2e-3
! expect re_b = 0.6594332 +- 2e-3
! expect modulus = 1 +- 2e-3

TITLE 'Free particle'
SELECT terrlim = 1e-5   ! the error of each step adds up over the rotations of the phase
VARIABLES psi = COMPLEX(pr, pi_)
INITIAL VALUES psi = COMPLEX(cos(pi*x), sin(pi*x))
EQUATIONS
  psi: dt(psi) = COMPLEX(0, 1)*del2(psi)
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (2, 0)
    PERIODIC (x - 2, y) LINE TO (2, 1)
    LINE TO (0, 1) TO CLOSE
TIME 0 TO 0.5
PLOTS
  FOR t = 0.5
  CONTOUR(pr)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(pr, 0.3, 0.5) AS 're_a'
    REPORT VAL(pi_, 0.3, 0.5) AS 'im_a'
    REPORT VAL(pr, 1.3, 0.2) AS 're_b'
    REPORT VAL(cabs(psi), 0.7, 0.5) AS 'modulus'
END
