// The mesh step of a job: from the script's description of the domain to a checked mesh.
#pragma once

#include "engine/meshgen/mesh_drivers.h"

namespace quorvex {

/// Builds the domain and meshes it by the driver of its dimension. Failures are script errors.
void build_mesh(PDEData& problem, const TransferredMeshes& transfers, MeshPictures& pictures);

}  // namespace quorvex
