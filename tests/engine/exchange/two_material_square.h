// The small mesh that the export and transfer tests write.
#pragma once

#include <array>

#include "engine/mesh/core_mesh.h"

namespace quorvex::testing_support {

/// Makes `mesh` the unit square in four linear triangles, material 1 left of x = 0.5 and 2 right
/// of it, with a dead cell among the live ones.
inline void make_two_material_square(CoreMesh& mesh) {
  mesh.set_basis(2, 1, 1);
  for (double y : {0.0, 1.0})
    for (double x : {0.0, 0.5, 1.0}) mesh.new_node({x, y, 0});
  const int dead = mesh.new_cell2(1, 2, 4, 1);
  for (auto [a, b, c, m] : {std::array{1, 2, 5, 1}, {1, 5, 4, 1}, {2, 3, 6, 2}, {2, 6, 5, 2}})
    mesh.CELLMAT[mesh.new_cell2(a, b, c, m)] = m;
  mesh.clear_cell(dead);
}

}  // namespace quorvex::testing_support
