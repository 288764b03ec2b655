// Fills a closed surface that came from a file rather than from the script's extrusion.
#pragma once

#include <array>
#include <vector>

#include "engine/meshgen/meshing_context.h"

namespace quorvex {

struct SurfaceTriangle {
  /// Target nodes, turned so that (P2 - P1) x (P3 - P1) points into the region.
  std::array<int, 3> nodes;
  int face;  ///< the domain face; positive
};

/// Fills region `region` inside the triangles with tetrahedra, as `fill_compartment` fills an
/// imported shell, with the gauge and status lines of a growing mesh. False when it failed; that
/// has been reported already.
bool fill_surface(const MeshingContext& context, CompMesh& mesh, int region,
                  const std::vector<SurfaceTriangle>& triangles);

}  // namespace quorvex
