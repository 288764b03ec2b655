! A furnace wall warming up from the room's 300 K: steel heated inside at Q = 1e5 W/m3, behind
! it a brick layer whose face radiates to surroundings at 300 K, with a contact resistance R
! between the two. The equation is written with its divergence on the right,
! rho_c dt(temp) = div(k*grad(temp)) + Q, so a loss is NATURAL(temp) = +emis*sigma*(temp^4 - Tair^4)
! and the contact is CONTACT(temp) = -JUMP(temp)/R (with the signs of the other form the wall
! runs away; see errors/wrong_sign_in_time.pde). The variable is temp, since T would be the time.
! The slowest mode, the steel charging through the brick and the face, fades as about
! exp(-t/20000), so at t = 5e5 the wall is steady.
! Exact steady state: the heat Q L1 = 5000 W/m2 leaves through the face, so
! Ts^4 = Tair^4 + Q L1/(emis sigma), and the temperature rises by Q L1 L2/k_brick = 250 K across
! the brick, by Q L1 R = 5 K across the contact, and by Q L1^2/(2 k_steel) = 6.25 K to the back.
! expect surface[2] = 586.50680 +- 1e-3
! expect brick_face[2] = 836.50680 +- 1e-3
! expect steel_face[2] = 841.50680 +- 1e-3
! expect back[2] = 847.75680 +- 1e-3
! expect radiated[2] = 5000 +- 0.05

TITLE 'Furnace wall warming up'
VARIABLES temp
DEFINITIONS
  k = 20
  rho_c = 4e6
  Q = 1e5
  R = 1e-3
  emis = 0.8
  sigma = 5.67e-8
  Tair = 300
INITIAL VALUES
  temp = Tair
EQUATIONS
  temp: rho_c*dt(temp) = div(k*grad(temp)) + Q
BOUNDARIES
  REGION 'steel'
    START (0, 0) LINE TO (0.05, 0)
    CONTACT(temp) = -JUMP(temp)/R LINE TO (0.05, 0.02)
    NOBC(temp) LINE TO (0, 0.02) TO CLOSE
  REGION 'brick'
    k = 1  rho_c = 1.5e6  Q = 0
    START (0.05, 0) LINE TO (0.1, 0)
    NATURAL(temp) = emis*sigma*(temp^4 - Tair^4)
    LABEL 'face' LINE TO (0.1, 0.02) ENDLABEL 'face'
    NOBC(temp) LINE TO (0.05, 0.02) TO CLOSE
TIME 0 TO 5e5
PLOTS
  FOR t = 1e4, 5e5
  ELEVATION(temp) FROM (0, 0.01) TO (0.1, 0.01)
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(temp, 0, 0.01) AS 'back'
    REPORT VAL(temp, 0.05 - 1e-9, 0.01) AS 'steel_face'
    REPORT VAL(temp, 0.05 + 1e-9, 0.01) AS 'brick_face'
    REPORT VAL(temp, 0.1, 0.01) AS 'surface'
    REPORT BINTEGRAL(emis*sigma*(temp^4 - Tair^4), 'face')/0.02 AS 'radiated'
END
