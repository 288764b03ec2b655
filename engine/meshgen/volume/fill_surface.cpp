#include "engine/meshgen/volume/fill_surface.h"

#include "engine/meshgen/volume/volume_mesher.h"

namespace quorvex {

bool fill_surface(const MeshingContext& context, CompMesh& mesh, int region,
                  const std::vector<SurfaceTriangle>& triangles) {
  CompartmentShell shell;
  shell.region = shell.shown_region = region;
  shell.layer = 1;
  shell.imported = true;
  shell.faces.reserve(triangles.size());
  for (const SurfaceTriangle& t : triangles) shell.faces.push_back({t.nodes, t.face});
  MeshProgress progress(context, mesh, "Volume Mesh");
  return static_cast<bool>(fill_compartment(context, mesh, shell, &progress));
}

}  // namespace quorvex
