#include "engine/meshgen/step/mesh_step.h"

#include "engine/meshgen/extrusion/mesh_driver3d.h"

namespace quorvex {
namespace {

/// A region that the regions after it cover, or whose path encloses nothing, loses its
/// coefficients without a word, and what is asked of it has nothing to measure.
void warn_of_regions_without_cells(PDEData& problem) {
  const domain& meshed = *problem.domain;
  const char* measure = problem.dimension == 3   ? "volume"
                        : problem.dimension == 2 ? "area"
                                                 : "length";
  for (int region : meshed.regions_without_cells()) {
    const char* reason = problem.dimension == 1 || meshed.encloses_ground(region)
                             ? "the regions written after it cover all of it"
                             : "its boundary encloses none";
    problem.warn(
        format_text("%s has no %s: %s", meshed.region_title(region).c_str(), measure, reason));
  }
}

}  // namespace

void build_mesh(PDEData& problem, const TransferredMeshes& transfers, MeshPictures& pictures) {
  problem.mesh.interrupt_test = [&problem] { problem.tick(); };
  ProblemMeshing meshing(problem, pictures);
  switch (problem.dimension) {
    case 1: mesher1::grid1d(meshing); break;
    case 2: {
      // A fault of the plane mesh that has no statement of its own is shown at the domain.
      const TextLoc domain_at = problem.domain_spec.first_region_span();
      placing_errors_at(domain_at, [&] { mesher2d::grid2d(meshing, transfers); });
      break;
    }
    default:
      // A fault of a surface, a layer or a compartment's meshing that has no statement of its
      // own is shown at the extrusion, whose first surface this is.
      placing_errors_at(problem.domain_spec.sheets[1].span,
                        [&] { mesher3d::grid3d(meshing, transfers); });
  }
  warn_of_regions_without_cells(problem);
}

}  // namespace quorvex
