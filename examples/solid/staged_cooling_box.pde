! A unit cube cooling through its faces, held at zero, from u = sin(pi x) sin(pi y) sin(pi z), for
! two conductivities in turn: each stage runs through the time range from the start. Its values
! at t = 0.05 are read at the centre and on cut planes through it.
! Exact: u = exp(-3 pi^2 k t) sin(pi x) sin(pi y) sin(pi z): at the centre at t = 0.05,
! exp(-0.15 pi^2) = 0.227537 with k = 1, and its square, 0.051773, with k = 2. The cut x = 0.5
! is exported on 3 by 3 points, the centre fifth; on the cut z = 0.25 the centre is a factor
! sin(pi/4) lower. At the default controls the run meshes the cube finely and takes over a minute,
! and its centre ends 0.8 to 2 percent low: each step may err by up to the error limit, and the
! errors of some fifteen steps gather. A coarser start and a tighter limit on the time error
! (TERRLIM) are both faster and closer.
! expect centre[1] = 0.227537 +- 1e-3
! expect centre[2] = 0.051773 +- 5e-4
! expect cut[5] = 0.227537 +- 1e-3
! expect cut[14] = 0.051773 +- 5e-4
! expect level[5] = 0.160893 +- 1e-3
! expect level[14] = 0.036609 +- 5e-4
! expect heat[1] = 0.058707 +- 5e-4
! expect heat[2] = 0.013358 +- 2e-4
TITLE 'Staged cooling box'
COORDINATES cartesian3
SELECT stages = 2  ngrid = 4  terrlim = 2e-4
VARIABLES u
DEFINITIONS
  k = STAGED(1, 2)
INITIAL VALUES
  u = sin(pi*x)*sin(pi*y)*sin(pi*z)
EQUATIONS
  u: div(k*grad(u)) = dt(u)
EXTRUSION
  SURFACE 'bottom' z = 0
  SURFACE 'top' z = 1
BOUNDARIES
  SURFACE 'bottom' VALUE(u) = 0
  SURFACE 'top' VALUE(u) = 0
  REGION 1
    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
TIME 0 TO 0.05
PLOTS
  FOR t = 0.05
  CONTOUR(u) ON x = 0.5 EXPORT(3) FILE 'result_cut.txt' FORMAT 'cut= #1'
  CONTOUR(u) ON z = 0.25 EXPORT(3) FILE 'result_level.txt' FORMAT 'level= #1'
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(u, 0.5, 0.5, 0.5) AS 'centre'
    REPORT INTEGRAL(u) AS 'heat'
END
