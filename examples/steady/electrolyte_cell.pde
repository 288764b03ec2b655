! A binary electrolyte between two plane electrodes, by the Nernst-Planck equations with
! electroneutrality: one concentration c for the cations and anions alike, and the potential phi
! in thermal voltages; both ions diffuse alike (D = 1). The anions are blocked at both
! electrodes. The anode, x = 1, holds c = 1 and is the reference, phi = 0; at the cathode, x = 0,
! the current has brought the concentration down to a thousandth, near its limit.
! Exact: the anions stand still, so c = exp(phi), and the cation flux -(grad c + c grad phi)
! is -2 grad c: migration doubles the diffusion current. c = 0.001 + 0.999 x, phi = ln(c), and
! the current density is 2 x 0.999 = 1.998, against a limiting current of 2 (and of 1 in an
! excess of supporting electrolyte).
! The potential's equation carries c as its coefficient, a thousandth at the cathode, so an
! error of phi there costs the equations little: measured on phi and c alone, the run stops on
! its first mesh with the cathode's potential 9 percent off and the current that the gradients
! there give 38 percent low. RESOLVE adds the gradient of phi to what the mesh must resolve, and the
! mesh then refines onto the cathode, where the current comes within one percent; the current
! through the anode is right either way.
! expect current = 1.998 +- 2e-3
! expect cathode_current = 1.998 +- 0.03
! expect middle = 0.5005 +- 5e-4
! expect cathode_potential = -6.907755 +- 1e-3
! expect anion_flux = 0 +- 1e-3
TITLE 'Binary electrolyte cell'
VARIABLES c, phi
DEFINITIONS
  c_cathode = 0.001
  cation = -(grad(c) + c*grad(phi))
  anion = -(grad(c) - c*grad(phi))
RESOLVE (dx(phi))
INITIAL VALUES
  c = 1
  phi = 0
EQUATIONS
  c: div(grad(c) + c*grad(phi)) = 0
  phi: div(grad(c) - c*grad(phi)) = 0
BOUNDARIES
  REGION 1
    START (0, 0) NATURAL(c) = 0 NATURAL(phi) = 0 LINE TO (1, 0)
    LABEL 'anode' VALUE(c) = 1 VALUE(phi) = 0 LINE TO (1, 0.2) ENDLABEL 'anode'
    NATURAL(c) = 0 NATURAL(phi) = 0 LINE TO (0, 0.2)
    LABEL 'cathode' VALUE(c) = c_cathode NATURAL(phi) = 0 LINE TO CLOSE ENDLABEL 'cathode'
PLOTS
  ELEVATION(c, phi) FROM (0, 0.1) TO (1, 0.1)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT -BINTEGRAL(NORMAL(cation), 'anode')/0.2 AS 'current'
    REPORT BINTEGRAL(NORMAL(cation), 'cathode')/0.2 AS 'cathode_current'
    REPORT VAL(c, 0.5, 0.1) AS 'middle'
    REPORT VAL(phi, 0, 0.1) AS 'cathode_potential'
    REPORT VAL(XCOMP(anion), 0.5, 0.1) AS 'anion_flux'
END
