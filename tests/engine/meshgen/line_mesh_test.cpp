#include <gtest/gtest.h>

#include <cmath>

#include "engine/meshgen/boundary_nodes.h"
#include "tests/support/captured_log.h"
#include "tests/support/drawn_plan.h"

namespace quorvex {
namespace {

// Intervals laid over each other and cut by an exclude: every cell lies in the region that owns
// it last, runs towards larger x, is no longer than NGRID allows, and the pieces stay apart. A
// contact at x = 1 gives each side its own node.
TEST(LineMesh, OverlaidIntervalsWithAGapAndAContact) {
  for (bool contact : {false, true}) {
    SCOPED_TRACE(contact);
    DrawnPlan plan;
    plan.dimension = 1;
    plan.region().start(3).line(0).region().start(1).line(2).exclude().start(2.5).line(2.7);
    if (contact) plan.joints[plan.find_joint({1, 0})].tag = plan.tag_of(BcKind::jump);
    DomainContext layout = plan.context();
    layout.NGRID = 10;
    plan.phoney_sheets();
    plan.build_1d_domain(layout);
    SizeControls controls;
    controls.GROW = 0.25;
    plan.build_features(controls);
    CompMesh mesh{&plan};
    mesh.set_basis(1, 1, 1);
    compmesh1d::joint_nodes(mesh);
    compmesh1d::grid_edges(mesh, 1000);
    compmesh1d::oned_cells(mesh);
    mesh.check_mesh("LINE", kCheckAll);

    double lengths[3] = {};
    for (int cell = 1; cell <= mesh.cells(); ++cell) {
      const double a = mesh.corner(cell, 1).x, b = mesh.corner(cell, 2).x;
      EXPECT_GT(b, a);
      EXPECT_LE(b - a, plan.max_spacing * (1 + 1e-9));
      EXPECT_EQ(mesh.CELLREG[cell], plan.find_region({(a + b) / 2, 0}));
      lengths[mesh.CELLREG[cell]] += b - a;
    }
    EXPECT_DOUBLE_EQ(plan.max_spacing, 0.3);
    EXPECT_NEAR(lengths[1], 1.8, 1e-12);
    EXPECT_NEAR(lengths[2], 1, 1e-12);
    // Two pieces, and a contact node counts twice.
    EXPECT_EQ(mesh.live_nodes() - mesh.live_cells(), 2 + contact);
    int at_one = 0;
    for (int node = 1; node <= mesh.nodes(); ++node) at_one += mesh.POS[node].x == 1;
    EXPECT_EQ(at_one, 1 + contact);
  }
}

// A uniform size cuts a length into equal pieces, at least `least` of them; a length that takes
// more pieces than the limit is a script error.
TEST(LineMesh, DividingALengthByTheSizeAlongIt) {
  const auto uniform = [](double size) { return [size](double) { return size; }; };
  const std::vector<double> tenths = divide_length(1, uniform(0.1), 1, 1000, {});
  ASSERT_EQ(tenths.size(), 11u);
  for (int i = 0; i <= 10; ++i) EXPECT_NEAR(tenths[i], 0.1 * i, 1e-12);
  EXPECT_EQ(divide_length(1, uniform(5), 3, 1000, {}).size(), 4u);
  const testing_support::CapturedLog quiet;
  EXPECT_EQ(
      testing_support::raised_by([&] { divide_length(1, uniform(1e-3), 1, 100, {}); }).message,
      "Boundary needs more than CELL_LIMIT nodes");
}

// An edge whose length overflows (a corner at 1e400 or -1e308) fails at once, without tabulating
// its sizes up to the limit first.
TEST(LineMesh, AnEdgeOfEndlessLengthFailsAtOnce) {
  int asked = 0;
  const auto size_at = [&](double) {
    ++asked;
    return 1e297;
  };
  const testing_support::CapturedLog quiet;
  const RTException stopped =
      testing_support::raised_by([&] { divide_length(INFINITY, size_at, 1, 40000000, {}); });
  EXPECT_EQ(stopped.message, "Boundary needs more than CELL_LIMIT nodes");
  EXPECT_LE(asked, 2);
}

}  // namespace
}  // namespace quorvex
