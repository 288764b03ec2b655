#include "engine/meshgen/node_front2d.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "tests/support/captured_log.h"

namespace quorvex {
namespace {

/// Fills the loop of nodes, given counter-clockwise at spacing h, and returns the cell areas and
/// the smallest angle in degrees.
std::vector<double> fill(const std::vector<DPoint3>& loop, double h, double* least_angle = nullptr,
                         bool closes = true) {
  JobState job;
  Controls controls;
  const MeshingContext context{job, controls};
  CompMesh mesh;
  mesh.set_basis(2, 1, 1);
  LVector nodes;
  for (const DPoint3& p : loop) {
    const int node = mesh.new_node(p, 1);
    mesh.NODEKIND[node] = NodeKind::edge;
    mesh.SCALE[node] = h;
    nodes.push(node);
  }
  LocalSpacing spacing(context, h);
  spacing.set_boundary(mesh, nodes);
  NodeFront2D front(context, mesh, 1, spacing);
  for (int i = 1; i <= nodes.size(); ++i) front.activate(nodes[i], nodes[i % nodes.size() + 1]);
  EXPECT_EQ(front.growfront2("test"), closes);
  std::vector<double> areas;
  double least = 180;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    areas.push_back(mesh.straight_measure(cell));
    for (int k = 1; k <= 3; ++k) {
      const DPoint3 p = mesh.corner(cell, k), u = mesh.corner(cell, k % 3 + 1) - p,
                    v = mesh.corner(cell, (k + 1) % 3 + 1) - p;
      least = std::min(least, std::acos(dot(u, v) / (norm(u) * norm(v))) * 180 / std::numbers::pi);
    }
  }
  if (least_angle) *least_angle = least;
  return areas;
}

// The corner at (8, 0) is reflex; of the two diagonals only the one from it gives positive cells.
TEST(NodeFront2D, FourLinkLoopWithAReflexCorner) {
  const std::vector<double> areas = fill({{0, 0}, {10, -1}, {8, 0}, {10, 1}}, 20);
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_GT(areas[0], 0);
  EXPECT_GT(areas[1], 0);
  EXPECT_NEAR(areas[0] + areas[1], 8, 1e-12);
}

TEST(NodeFront2D, UnitSquareAtOneTwentieth) {
  std::vector<DPoint3> loop;
  const DPoint3 corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int side = 0; side < 4; ++side)
    for (int i = 0; i < 20; ++i)
      loop.push_back(corners[side] + (corners[(side + 1) % 4] - corners[side]) * (i / 20.0));
  double least_angle = 0;
  const std::vector<double> areas = fill(loop, 0.05, &least_angle);
  double total = 0;
  for (double area : areas) {
    EXPECT_GT(area, 0);
    total += area;
  }
  EXPECT_NEAR(total, 1, 1e-12);
  EXPECT_GE(areas.size(), 850u);
  EXPECT_LE(areas.size(), 1000u);
  EXPECT_GT(least_angle, 25);
}

// The area inside the boundary is summed about one of its nodes: about the origin the terms of
// a square 10^8 away cancel to nothing, and the finished mesh seemed to overlay itself.
TEST(NodeFront2D, ASquareFarFromTheOriginCloses) {
  for (double offset : {1e4, 1e8}) {
    std::vector<DPoint3> loop;
    const DPoint3 origin{offset, offset}, corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int side = 0; side < 4; ++side)
      for (int i = 0; i < 10; ++i)
        loop.push_back(origin + corners[side] +
                       (corners[(side + 1) % 4] - corners[side]) * (i / 10.0));
    double total = 0;
    for (double area : fill(loop, 0.1)) total += area;
    EXPECT_NEAR(total, 1, 1e-6) << offset;
  }
}

// A boundary that winds twice around a square, through separate nodes, cannot be filled: the
// front must fail rather than report a mesh that covers the square twice.
TEST(NodeFront2D, BoundaryWindingTwiceEnds) {
  std::vector<DPoint3> loop;
  const DPoint3 corners[] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int turn = 0; turn < 2; ++turn)
    for (int side = 0; side < 4; ++side)
      for (int i = 0; i < 10; ++i)
        loop.push_back(corners[side] + (corners[(side + 1) % 4] - corners[side]) * (i / 10.0) +
                       DPoint3{0.001 * turn, 0});
  fill(loop, 0.1, nullptr, false);
}

// A boundary with a link missing cannot be filled: the front says so and stops the job's meshing.
TEST(NodeFront2D, ABrokenBoundaryFails) {
  const testing_support::CapturedLog quiet;
  JobState job;
  Controls controls;
  const MeshingContext context{job, controls};
  CompMesh mesh;
  mesh.set_basis(2, 1, 1);
  LVector nodes;
  for (const DPoint3& p : {DPoint3{0, 0}, {1, 0}, {1, 1}, {0, 1}}) {
    nodes.push(mesh.new_node(p, 1));
    mesh.NODEKIND[nodes.back()] = NodeKind::edge;
    mesh.SCALE[nodes.back()] = 0.5;
  }
  LocalSpacing spacing(context, 0.5);
  spacing.set_boundary(mesh, nodes);
  NodeFront2D front(context, mesh, 1, spacing);
  for (int i = 1; i < nodes.size(); ++i) front.activate(nodes[i], nodes[i + 1]);
  EXPECT_FALSE(front.growfront2("open"));
  EXPECT_GE(job.stop_level, stop_grids);
  EXPECT_EQ(mesh.cells(), 0);
}

}  // namespace
}  // namespace quorvex
