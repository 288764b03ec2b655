#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>

#include "engine/meshgen/mesh_drivers.h"
#include "engine/problem/run_setup.h"
#include "tests/engine/script/parsed_script.h"

namespace quorvex {
namespace {

/// A script's domain, meshed as a job would mesh it, at order 1.
struct MeshedDomain : ParsedScript {
  explicit MeshedDomain(const std::string& text) : ParsedScript(text) {
    EXPECT_TRUE(error.empty()) << error << text;
    control::apply_selects(problem);
    control::order_selection(problem);
    control::sizes(problem);
    problem.order_in_force = problem.geometry_order = 1;
    problem.mesh.set_basis(3, 1, 1);
    build_mesh(problem, TransferredMeshes{}, MeshPictures::none());
  }

  /// Each compartment's volume, every cell's being positive.
  std::map<int, double> volumes() const {
    const CompMesh& mesh = problem.mesh;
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

  /// The longest leg of the cells of each compartment.
  std::map<int, double> longest_legs() const {
    const CompMesh& mesh = problem.mesh;
    std::map<int, double> by_region;
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      if (!mesh.cell_live(cell)) continue;
      double& longest = by_region[mesh.CELLREG[cell]];
      for (int i = 1; i <= 4; ++i)
        for (int j = i + 1; j <= 4; ++j)
          longest = std::max(longest, norm(mesh.corner(cell, i) - mesh.corner(cell, j)));
    }
    return by_region;
  }

  /// nodes - legs + faces - cells, from the cells alone.
  int euler() const {
    const CompMesh& mesh = problem.mesh;
    std::set<int> nodes;
    std::set<std::pair<int, int>> legs;
    std::set<std::array<int, 3>> faces;
    int cells = 0;
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      if (!mesh.cell_live(cell)) continue;
      ++cells;
      const Row<4>& n = mesh.NODIX[cell];
      for (int i = 1; i <= 4; ++i) {
        nodes.insert(n[i]);
        for (int j = i + 1; j <= 4; ++j) legs.insert(std::minmax(n[i], n[j]));
        std::array<int, 3> face{};
        for (int j = 1, k = 0; j <= 4; ++j)
          if (j != i) face[k++] = n[j];
        std::ranges::sort(face);
        faces.insert(face);
      }
    }
    return static_cast<int>(nodes.size() - legs.size() + faces.size()) - cells;
  }
};

TEST(ExtrudedMesh, TwoLayersOfTwoRegionsGiveFourCompartments) {
  const MeshedDomain slab(R"(TITLE 'slab'
COORDINATES cartesian3
SELECT ngrid = 4
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION z = 0, 0.5, 1.5
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (2, 0) TO (2, 1) TO (0, 1) TO CLOSE
  REGION 2
    START (1, 0) LINE TO (2, 0) TO (2, 1) TO (1, 1) TO CLOSE)");
  // Compartments are numbered (layer - 1) * 2 + region.
  const std::map<int, double> volumes = slab.volumes();
  const std::map<int, double> expected{{1, 0.5}, {2, 0.5}, {3, 1}, {4, 1}};
  ASSERT_EQ(volumes.size(), expected.size());
  for (const auto& [region, volume] : expected) EXPECT_NEAR(volumes.at(region), volume, 1e-12);
  EXPECT_EQ(slab.euler(), 1);
  const domain& layered = *slab.problem.domain;
  EXPECT_EQ(layered.dimension, 3);
  EXPECT_EQ(layered.regions.size(), 4);
  // Every face of the layered domain bounds a compartment, and the middle surface two.
  for (const Face& face : layered.faces) {
    EXPECT_TRUE(face.below || face.above);
    if (face.shape == FaceShape::surface && face.layer == 2) EXPECT_TRUE(face.below && face.above);
  }
}

TEST(ExtrudedMesh, AVoidInTheMiddleLayerIsACavity) {
  const MeshedDomain pocket(R"(TITLE 'pocket'
COORDINATES cartesian3
SELECT ngrid = 4
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION z = 0, 1, 2, 3
BOUNDARIES
  REGION 1
    START (0, 0) LINE TO (3, 0) TO (3, 3) TO (0, 3) TO CLOSE
  REGION 2
    LAYER 2 VOID
    START (1, 1) LINE TO (2, 1) TO (2, 2) TO (1, 2) TO CLOSE)");
  double total = 0;
  for (const auto& [region, volume] : pocket.volumes()) total += volume;
  EXPECT_NEAR(total, 26, 1e-9);
  EXPECT_EQ(pocket.euler(), 2);
  EXPECT_TRUE(pocket.problem.domain->regions[4].layervoid);
}

TEST(ExtrudedMesh, ALayersMeshControlSizesItsCells) {
  // Inside the upper layer the size is at most 0.15; the lower one grows to the size of NGRID
  // away from the surfaces, which all copy the finest.
  const MeshedDomain slab(R"(TITLE 'slab'
COORDINATES cartesian3
SELECT ngrid = 4
VARIABLES u
EQUATIONS
  u: div(grad(u)) = 0
EXTRUSION z = 0, 1, 2
BOUNDARIES
  REGION 1
    LAYER 2 MESH_SPACING = 0.15
    START (0, 0) LINE TO (1, 0) TO (1, 1) TO (0, 1) TO CLOSE)");
  const std::map<int, double> volumes = slab.volumes();
  ASSERT_EQ(volumes.size(), 2u);
  EXPECT_NEAR(volumes.at(1), 1, 1e-12);
  EXPECT_NEAR(volumes.at(2), 1, 1e-12);
  std::map<int, int> cells;
  for (int cell = 1; cell <= slab.problem.mesh.cells(); ++cell)
    if (slab.problem.mesh.cell_live(cell)) ++cells[slab.problem.mesh.CELLREG[cell]];
  EXPECT_LT(slab.longest_legs().at(2), 2 * 0.15);
  EXPECT_GT(cells.at(2), cells.at(1));
  EXPECT_EQ(slab.euler(), 1);
}

}  // namespace
}  // namespace quorvex
