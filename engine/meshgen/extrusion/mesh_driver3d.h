// The mesh driver of an extrusion: the surfaces over the plan, the layers between them and the
// volume of each compartment.
#pragma once

#include "engine/meshgen/mesh_drivers.h"

namespace quorvex::mesher3d {

void grid3d(ProblemMeshing& meshing, const TransferredMeshes& transfers);

}  // namespace quorvex::mesher3d
