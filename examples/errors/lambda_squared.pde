! The frequencies of a square drum written with the frequency itself as the eigenvalue: the
! membrane's modes solve del2(u) + w^2 u = 0, and here LAMBDA stands for w. The modes are found
! from K u = LAMBDA M u, with LAMBDA as a factor of the terms that hold it; squared, it cannot be
! solved for, and the run stops at the power. Written del2(u) + lambda*u = 0, the run finds
! lambda = w^2 = 2 pi^2 = 19.739209 for the first mode, and w = pi sqrt(2) = 4.442883.
! expect error "Line 14 Col 22"
! expect error "LAMBDA must stand as a factor of the terms that hold it"
! expect error "An equation in lambda^2 is written with LAMBDA in its place"

TITLE 'Square drum by its frequency'
SELECT modes = 2
VARIABLES u
EQUATIONS
  u: del2(u) + lambda^2*u = 0
BOUNDARIES
  REGION 1
    START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT LAMBDA AS 'w'
END
