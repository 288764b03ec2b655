! The modes of a round waveguide's magnetic field, whose wall condition is NATURAL alone: with no
! value held anywhere the constant is a mode with eigenvalue 0, and every pass of the eigenvalue
! iteration has to solve a singular system. The run stops with status 1 and says so. Shifted,
! del2(hz) + (lambda - 1)*hz = 0, it finds lambda = 1 + mu for the modes mu
! (examples/eigen/round_guide_modes.pde).
! expect error "Solver Failed to Converge!"
! expect error "No VALUE condition holds a variable anywhere"
! expect error "the equation: del2(u) + (lambda - 1)*u = 0 gives lambda = 1 + mu for each mode mu."

TITLE 'Waveguide modes held nowhere'
SELECT modes = 4
VARIABLES hz
EQUATIONS
  hz: del2(hz) + lambda*hz = 0
BOUNDARIES
  REGION 1
    START (1, 0) NATURAL(hz) = 0 ARC (CENTER = 0, 0) ANGLE = 360
PLOTS
  SUMMARY EXPORT FILE 'result.txt'
    REPORT LAMBDA AS 'lambda'
END
