! Two slabs stacked, the upper one given its own conductivity after the region's path, where
! LAYER begins the layer's conditions instead. The message says where the value goes.
! expect error "A region gives K its value in a layer after the REGION's name and before its first START"
! expect error "Line 19 Col 19"

TITLE 'Layer value after the path'
COORDINATES cartesian3
VARIABLES temp
DEFINITIONS
  k = 1
EQUATIONS
  temp: div(k*grad(temp)) + 2 = 0
EXTRUSION
  SURFACE 'floor' z = 0  LAYER 'lower'  SURFACE 'joint' z = 1  LAYER 'upper'  SURFACE 'roof' z = 1.5
BOUNDARIES
  SURFACE 'floor' VALUE(temp) = 0  SURFACE 'roof' VALUE(temp) = 0
  REGION 1
    START (0, 0) LINE TO (2, 0) TO (2, 1) TO (0, 1) TO CLOSE
    LAYER 'upper' k = 4
END
