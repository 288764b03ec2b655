#pragma once

#include <gtest/gtest.h>

#include <map>

#include "engine/mesh/comp_mesh.h"

namespace quorvex {

/// The volume of each region of a mesh of straight tetrahedra, every cell's being positive.
inline std::map<int, double> region_volumes(const CompMesh& mesh) {
  std::map<int, double> by_region;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell)) continue;
    const DPoint3 &a = mesh.corner(cell, 1), &b = mesh.corner(cell, 2), &c = mesh.corner(cell, 3),
                  &d = mesh.corner(cell, 4);
    const double volume = dot(b - a, cross(c - a, d - a)) / 6;
    EXPECT_GT(volume, 0) << "cell " << cell;
    by_region[mesh.CELLREG[cell]] += volume;
  }
  return by_region;
}

}  // namespace quorvex
