#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/plot/grid/plot_lines.h"
#include "engine/plot/grid/plot_mesh.h"

namespace quorvex {
namespace {

/// Six triangles around the origin, two of each of three materials.
std::unique_ptr<PlotMesh> hexagon() {
  auto mesh = std::make_unique<PlotMesh>(2, nullptr);
  mesh->new_node({0, 0, 0});
  for (int k = 0; k < 6; ++k) {
    const double a = k * std::numbers::pi / 3;
    mesh->new_node({std::cos(a), std::sin(a), 0});
  }
  for (int k = 0; k < 6; ++k) {
    const int cell = mesh->new_cell2(1, 2 + k, 2 + (k + 1) % 6, 1);
    mesh->CELLMAT[cell] = 1 + k / 2;
    mesh->REFCELL[cell] = 100 + cell;
  }
  mesh->resolve_nabors();
  mesh->build_side_lists(false);
  mesh->sync_refpos();
  return mesh;
}

int images(const PlotMesh& mesh) {
  int count = 0;
  for (int cell = 1; cell <= mesh.cells(); ++cell)
    for (int k = 1; k <= 3; ++k) count += mesh.NABOR[cell][k] < 0;
  return count;
}

TEST(PlotMesh, ANodeOnThreeMaterialsBecomesThree) {
  auto mesh = hexagon();
  mesh->replicate2();
  // Two more at the centre, and one more at each of the three ring nodes between two materials.
  EXPECT_EQ(mesh->nodes(), 7 + 2 + 3);
  for (int cell = 1; cell <= 6; ++cell) {
    const int centre = mesh->NODIX[cell][1];
    EXPECT_EQ(mesh->POS[centre], (DPoint3{0, 0, 0}));
    EXPECT_EQ(mesh->REFPOS[centre], (DPoint3{0, 0, 0}));
    for (int other = 1; other <= 6; ++other)
      EXPECT_EQ(mesh->NODIX[other][1] == centre, mesh->CELLMAT[other] == mesh->CELLMAT[cell]);
  }
  // The three spokes between materials are linked from both sides.
  EXPECT_EQ(images(*mesh), 6);
  for (int cell = 1; cell <= 6; ++cell)
    for (int k = 1; k <= 3; ++k)
      if (const int d = mesh->NABOR[cell][k]; d < 0) {
        EXPECT_EQ(mesh->NABOR[-d][mesh->nabor_position(-d, -cell)], -cell);
      }
}

TEST(PlotMesh, OneMaterialSplitsNothing) {
  auto mesh = hexagon();
  for (int cell = 1; cell <= 6; ++cell) mesh->CELLMAT[cell] = 4;
  mesh->replicate2();
  EXPECT_EQ(mesh->nodes(), 7);
  EXPECT_EQ(images(*mesh), 0);
}

TEST(PlotMesh, ContoursFollowImageLinks) {
  auto mesh = hexagon();
  mesh->replicate2();
  // A field continuous across the materials: its circle crosses every interface.
  DVector values(mesh->nodes());
  for (int node = 1; node <= mesh->nodes(); ++node) values[node] = norm(mesh->POS[node]);
  const ContourLines lines = trace_contours(*mesh, values, 0.5);
  ASSERT_EQ(lines.open.size() + lines.closed.size(), 1u);
  const Polyline& line = lines.open.empty() ? lines.closed[0] : lines.open[0];
  EXPECT_EQ(line.size(), 1 + 6 + 3u) << "six cells, and the same point again across each split";
  EXPECT_LT(norm(line.front() - line.back()), 1e-12);
  for (const DPoint& p : line) EXPECT_NEAR(norm(p), 0.5, 1e-12);  // the crossings lie on spokes
  // A field that jumps between materials so that the level does not cross the next one: the line
  // ends at the interface.
  for (int cell = 1; cell <= 6; ++cell)
    if (mesh->CELLMAT[cell] == 2)
      for (int k = 1; k <= 3; ++k) values[mesh->NODIX[cell][k]] = 10;
  const ContourLines broken = trace_contours(*mesh, values, 0.5);
  // Two pieces, each begun at a split, that meet across the third: four cells in all.
  ASSERT_EQ(broken.open.size(), 2u);
  EXPECT_TRUE(broken.closed.empty());
  EXPECT_EQ(broken.open[0].size() + broken.open[1].size(), 1 + 2 + 1 + 2 + 1u);
  for (const Polyline& piece : broken.open)
    for (const DPoint& p : piece) EXPECT_NEAR(norm(p), 0.5, 1e-12);
}

TEST(PlotMesh, TrimKeepsWhatMeetsTheBox) {
  PlotMesh mesh(2, nullptr);
  const auto triangle = [&](DPoint a, DPoint b, DPoint c) {
    const int p = mesh.new_node({a.x, a.y, 0}), q = mesh.new_node({b.x, b.y, 0}),
              r = mesh.new_node({c.x, c.y, 0});
    return mesh.new_cell2(p, q, r, 1);
  };
  const int crossing = triangle({0.5, 0.5}, {2, 0.5}, {0.5, 2});
  const int outside = triangle({3, 3}, {4, 3}, {3, 4});
  const int around = triangle({-10, -10}, {10, -10}, {0, 10});
  const int corner = triangle({1.2, -0.5}, {1.5, 1.2}, {1.2, 1.2});  // cuts a corner only
  mesh.trimbox({0, 0, 1, 1});
  EXPECT_TRUE(mesh.cell_live(crossing));
  EXPECT_FALSE(mesh.cell_live(outside));
  EXPECT_TRUE(mesh.cell_live(around)) << "holds the whole box";
  EXPECT_FALSE(mesh.cell_live(corner));
}

TEST(PlotMesh, CompressionKeepsReferenceCells) {
  auto mesh = hexagon();
  mesh->delete_cell(2);
  mesh->delete_cell(5);
  mesh->compress_unmapped();
  ASSERT_EQ(mesh->cells(), 4);
  const int expected[] = {101, 103, 104, 106};
  for (int cell = 1; cell <= 4; ++cell) EXPECT_EQ(mesh->REFCELL[cell], expected[cell - 1]);
  EXPECT_EQ(mesh->REFPOS.size(), mesh->nodes());
  for (int node = 1; node <= mesh->nodes(); ++node) EXPECT_EQ(mesh->REFPOS[node], mesh->POS[node]);
}

TEST(PlotMesh, IntegralsAreTrueMeasuresInTheProblemsSpace) {
  auto mesh = hexagon();
  DVector one(mesh->nodes());
  one.fill(1);
  EXPECT_NEAR(mesh->plot_integrate(one), 3 * std::sqrt(3.0) / 2, 1e-12);
  // Tilted in space, the same triangles cover more area than their projection.
  for (DPoint3& p : mesh->REFPOS) p.z = p.x;
  EXPECT_NEAR(mesh->plot_integrate(one), std::sqrt(2.0) * 3 * std::sqrt(3.0) / 2, 1e-12);
}

}  // namespace
}  // namespace quorvex
