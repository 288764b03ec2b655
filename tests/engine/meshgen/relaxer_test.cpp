#include "engine/meshgen/relaxer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace quorvex {
namespace {

TEST(Relaxer, BarrierConstantsForTheDefaultStiffness) {
  const Relaxer relaxer;
  EXPECT_NEAR(relaxer.c, 3.2531, 1e-4);
  EXPECT_NEAR(relaxer.k, 0.062874, 1e-6);
}

// A regular hexagon of unit sides around one interior node, which starts well off its centre.
TEST(Relaxer, DisplacedCentreOfARegularHexagonReturns) {
  CompMesh mesh;
  mesh.set_basis(2, 1, 1);
  const int centre = mesh.new_node({0.3, -0.2, 0}, 1);
  int ring[6];
  for (int i = 0; i < 6; ++i) {
    const double angle = i * std::numbers::pi / 3;
    ring[i] = mesh.new_node({std::cos(angle), std::sin(angle), 0}, 1);
    mesh.NODEKIND[ring[i]] = NodeKind::edge;
  }
  for (int i = 0; i < 6; ++i) mesh.new_cell2(centre, ring[i], ring[(i + 1) % 6], 1);
  for (int node = 1; node <= mesh.nodes(); ++node) mesh.SCALE[node] = 1;
  mesh.resolve_nabors();

  Relaxer().relax2(mesh, 0, 1e-6);
  EXPECT_NEAR(mesh.POS[centre].x, 0, 1e-3);
  EXPECT_NEAR(mesh.POS[centre].y, 0, 1e-3);
  for (int cell = 1; cell <= mesh.cells(); ++cell) EXPECT_GT(mesh.straight_measure(cell), 0);
}

}  // namespace
}  // namespace quorvex
