#include "engine/meshgen/relaxer.h"

#include <gtest/gtest.h>

#include <array>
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

// Two unit cubes stacked along z, each cut into the 12 cells from its faces' triangles to an
// interior node set off its centre.
void build_stacked_cubes(CompMesh& mesh) {
  mesh.set_basis(3, 1, 1);
  int corner[2][2][3];
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) {
        corner[i][j][k] = mesh.new_node({double(i), double(j), double(k)}, 1);
        mesh.NODEKIND[corner[i][j][k]] = NodeKind::edge;
      }
  const DPoint3 centres[] = {{0.3, 0.6, 0.7}, {0.65, 0.4, 1.2}};
  for (int z = 0; z < 2; ++z) {
    const int centre = mesh.new_node(centres[z], 1);
    const auto c = [&](int i, int j, int k) { return corner[i][j][z + k]; };
    const int faces[6][4] = {{c(0, 0, 0), c(0, 1, 0), c(0, 1, 1), c(0, 0, 1)},
                             {c(1, 0, 0), c(1, 1, 0), c(1, 1, 1), c(1, 0, 1)},
                             {c(0, 0, 0), c(1, 0, 0), c(1, 0, 1), c(0, 0, 1)},
                             {c(0, 1, 0), c(1, 1, 0), c(1, 1, 1), c(0, 1, 1)},
                             {c(0, 0, 0), c(1, 0, 0), c(1, 1, 0), c(0, 1, 0)},
                             {c(0, 0, 1), c(1, 0, 1), c(1, 1, 1), c(0, 1, 1)}};
    for (const auto& f : faces)
      for (const auto& [a, b, d] : {std::array{f[0], f[1], f[2]}, std::array{f[0], f[2], f[3]}}) {
        int cell = mesh.new_cell3(centre, a, b, d, 1);
        if (mesh.straight_measure(cell) < 0) {
          mesh.clear_cell(cell);
          cell = mesh.new_cell3(centre, b, a, d, 1);
        }
      }
  }
  for (int node = 1; node <= mesh.nodes(); ++node) mesh.SCALE[node] = 1;
  mesh.resolve_nabors();
}

// A sweep of the region moves each interior node in turn, as moving them one by one does.
TEST(Relaxer, ASweepInSpaceMovesEachNodeAsMovingItAloneDoes) {
  CompMesh start, swept, stepped;
  for (CompMesh* mesh : {&start, &swept, &stepped}) build_stacked_cubes(*mesh);
  Relaxer().relax3(swept, 0, 1e300);  // one sweep: any move is within this tolerance
  Relaxer relaxer;
  for (int node = 1; node <= stepped.nodes(); ++node)
    if (stepped.node_live(node) && stepped.NODEKIND[node] == NodeKind::interior)
      relaxer.meshmin3(stepped, node);
  int moved = 0;
  for (int node = 1; node <= swept.nodes(); ++node) {
    EXPECT_EQ(swept.POS[node], stepped.POS[node]) << node;
    moved += !(swept.POS[node] == start.POS[node]);
  }
  EXPECT_EQ(moved, 2);
}

}  // namespace
}  // namespace quorvex
