! A membrane strip, held on its side x = 0 and free on y = 0 and y = 1, is tied along its side
! x = 1 by springs of stiffness kappa = 4 (per unit length) to a rigid bar of mass m = 0.5, whose
! displacement w is one number with its own equation (a GLOBAL variable). Its modes:
! div(grad(u)) + lambda u = 0, du/dx = kappa (w - u) at x = 1, and the bar's
! kappa (u(1) - w) + lambda m w = 0.
! Exact: the modes that move the bar are u = sin(s x), lambda = s^2, where
! s cos(s) (kappa - m s^2) = kappa m s^2 sin(s): lambda = 1.067520 and 9.240935, in which the bar
! moves w = kappa/(kappa - m lambda) times the end of the strip, 1.153988 and -6.446754 times it.
! Between them and the next such mode (30.175261) lies one that leaves the bar at rest:
! u = sin(s x) cos(pi y), whose pull on the bar cancels along its side, with tan(s) = -s/kappa,
! lambda = s^2 + pi^2 = 16.476723.
! The iteration ends once the eigenvalues change by less than a tenth of XERRLIM from one pass
! to the next, and a shape settles only as the square root of its eigenvalue: at the default
! limit the bar's share of the third mode is left at up to a thousandth of the mode's greatest
! value, depending on the random start. A smaller XERRLIM, which this mesh already meets, takes
! the passes on until the shapes are as close as the mesh allows.
! expect lambda[1] = 1.067520 +- 1e-4
! expect lambda[2] = 9.240935 +- 1e-4
! expect lambda[3] = 16.476723 +- 1e-4
! expect ratio[1] = 1.153988 +- 1e-4
! expect ratio[2] = -6.446754 +- 2e-4
! expect bar[3] = 0 +- 5e-4

TITLE 'Strip tied to a bar'
SELECT modes = 3 xerrlim = 1e-5
VARIABLES u
GLOBAL VARIABLES w
DEFINITIONS
  kappa = 4
  m = 0.5
EQUATIONS
  u: div(grad(u)) + lambda*u = 0
  w: kappa*BINTEGRAL(u - w, 'end') + lambda*m*w = 0
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0)
    NATURAL(u) = kappa*(w - u) LABEL 'end' LINE TO (1, 1) ENDLABEL 'end'
    NOBC(u) LINE TO (0, 1)
    VALUE(u) = 0 LINE TO CLOSE
PLOTS
  CONTOUR(u)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT LAMBDA AS 'lambda'
    REPORT w/VAL(u, 1, 0.5) AS 'ratio'
    REPORT w/GLOBALMAX(ABS(u)) AS 'bar'
END
