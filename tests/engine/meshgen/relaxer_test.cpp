#include "engine/meshgen/relaxer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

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

// The gradient at the node of the energy of the cells around it: each face opposite the node
// wants the height sqrt(mean size of its corners times the node's size), cut down to the rms
// height over it of the other corners of the node's cells that are not on it.
DPoint3 energy_gradient(const CompMesh& mesh, int node, const Relaxer& relaxer) {
  std::vector<int> ring;
  for (int cell : mesh.NODECELLS[node])
    for (int i = 1; i <= 4; ++i)
      if (const int q = mesh.NODIX[cell][i];
          q != node && std::find(ring.begin(), ring.end(), q) == ring.end())
        ring.push_back(q);
  DPoint3 gradient;
  for (int cell : mesh.NODECELLS[node]) {
    std::vector<int> face;
    for (int i = 1; i <= 4; ++i)
      if (mesh.NODIX[cell][i] != node) face.push_back(mesh.NODIX[cell][i]);
    const DPoint3 &a = mesh.POS[face[0]], &b = mesh.POS[face[1]], &c = mesh.POS[face[2]];
    DPoint3 normal = cross(b - a, c - a);
    normal /= norm(normal);
    if (dot(normal, mesh.POS[node] - a) < 0) normal = -1.0 * normal;
    const double sizes = mesh.SCALE[face[0]] + mesh.SCALE[face[1]] + mesh.SCALE[face[2]];
    double target = std::sqrt(sizes / 3 * mesh.SCALE[node]), squares = 0;
    int others = 0;
    for (int q : ring)
      if (std::find(face.begin(), face.end(), q) == face.end()) {
        squares += std::pow(dot(normal, mesh.POS[q] - a), 2);
        ++others;
      }
    target = std::min(target, std::sqrt(squares / others));
    const double w = dot(normal, mesh.POS[node] - a) / target;
    gradient += (2 * relaxer.k * w - relaxer.c * std::exp(-relaxer.c * w)) / target * normal;
  }
  return gradient;
}

// With sizes that differ from node to node, each node comes to rest where the energy's gradient
// vanishes, which only the right target heights and ring give.
TEST(Relaxer, NodesComeToRestAtTheMinimumOfTheirEnergy) {
  CompMesh mesh;
  build_stacked_cubes(mesh);
  for (int node = 1; node <= mesh.nodes(); ++node) mesh.SCALE[node] = 0.5 + 0.2 * (node % 5);
  const Relaxer relaxer;
  for (int node = 1; node <= mesh.nodes(); ++node) {
    if (mesh.NODEKIND[node] != NodeKind::interior) continue;
    const double before = norm(energy_gradient(mesh, node, relaxer));
    Relaxer().meshmin3(mesh, node);
    EXPECT_GT(before, 0.1) << node;
    EXPECT_LT(norm(energy_gradient(mesh, node, relaxer)), 1e-6 * before) << node;
  }
}

}  // namespace
}  // namespace quorvex
