! Water seeps along a block 1 by 0.5 by 0.5, driven by a pressure 1 at x = 0 against 0 at x = 1,
! and carries heat from the warm inlet (T = 1) to the cold outlet (T = 0), Peclet number 5. The
! permeability grows with temperature, 1 + T, so each field shapes the other: Darcy's law
! div((1 + T) grad(p)) = 0 for the pressure, and div(grad(T))/5 = v . grad(T) with the seepage
! v = -(1 + T) grad(p) for the heat. The side walls, top and bottom are closed and insulated.
! Exact: the flow is along x with a flux Q per unit area, T = (1 - exp(5Q(x - 1)))/(1 - exp(-5Q)),
! and Q solves Q int dx/(1 + T) = 1, found by bisection: Q = 1.8614613, so the flow through the
! block is 0.4653653. T = 0.9986097, 0.8446314 and 0.3721281 at x = 0.3, 0.8 and 0.95, and
! p(0.5) = 0.5341828. All the heat that comes in, 0.4654076, leaves by conduction through the
! outlet. The outlet is where T and the pressure gradient turn sharply, and a flux taken there
! is less accurate than one taken at the inlet (0.2% for the heat, 1% for the flow).
! expect t1 = 0.9986097 +- 1.5e-4
! expect t2 = 0.8446314 +- 1.5e-4
! expect t3 = 0.3721281 +- 1.5e-4
! expect p_mid = 0.5341828 +- 2e-5
! expect flow_in = 0.4653653 +- 2e-5
! expect heat_in = 0.4654076 +- 2e-5
! expect heat_out = 0.4654076 +- 3e-3
! expect flow = 0.4653653 +- 1e-2

TITLE 'Heat carried by seepage'
COORDINATES cartesian3
VARIABLES p, T
DEFINITIONS
  Pe = 5
  k = 1/Pe
  perm = 1 + T
  vx = -perm*dx(p)
  vy = -perm*dy(p)
  vz = -perm*dz(p)
EQUATIONS
  p: div(perm*grad(p)) = 0
  T: div(k*grad(T)) - (vx*dx(T) + vy*dy(T) + vz*dz(T)) = 0
EXTRUSION z = 0, 0.5
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (1, 0)
    LABEL 'outlet' VALUE(p) = 0 VALUE(T) = 0 LINE TO (1, 0.5) ENDLABEL 'outlet'
    NATURAL(p) = 0 NATURAL(T) = 0 LINE TO (0, 0.5)
    LABEL 'inlet' VALUE(p) = 1 VALUE(T) = 1 LINE TO CLOSE ENDLABEL 'inlet'
PLOTS
  CONTOUR(T) ON y = 0.25
  SUMMARY EXPORT FILE 'result.txt'
    REPORT VAL(T, 0.3, 0.2, 0.3) AS 't1'
    REPORT VAL(T, 0.8, 0.1, 0.1) AS 't2'
    REPORT VAL(T, 0.95, 0.25, 0.25) AS 't3'
    REPORT VAL(p, 0.5, 0.1, 0.4) AS 'p_mid'
    REPORT SURF_INTEGRAL(vx, 'outlet') AS 'flow'
    REPORT SURF_INTEGRAL(vx, 'inlet') AS 'flow_in'
    REPORT SURF_INTEGRAL(-k*dx(T), 'outlet') AS 'heat_out'
    REPORT SURF_INTEGRAL(vx*T - k*dx(T), 'inlet') AS 'heat_in'
END
