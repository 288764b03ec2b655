// Fills the hole that removing a node leaves in a mesh of triangles.
#pragma once

#include <vector>

#include "engine/mesh/core_mesh.h"

namespace quorvex {

class EdgeRing {
 public:
  static constexpr int kMaxCorners = 9;

  /// The best triangulation found, as node triples.
  std::vector<Row<3>> triangles;

  /// Tries every triangulation of the counter-clockwise polygon of nodes. It accepts those whose
  /// triangles all have more than a tenth of the largest one's area and that make no side which the
  /// mesh has already, and keeps the one with the shortest sides. Returns the number of triangles.
  int best_fill(const CoreMesh& mesh, const LVector& polygon);
};

}  // namespace quorvex
