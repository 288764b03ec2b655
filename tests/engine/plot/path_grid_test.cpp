#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <numbers>

#include "tests/engine/plot/plot_fixtures.h"

namespace quorvex {
namespace {

constexpr const char* kFields = R"(variables u
  definitions zero = 0 xy = x*y slope = 2*x - y + 1 regionwise = 0
  equations del2(u) = 0)";

struct StraightPath : ::testing::Test {
  SquareProblem run{kFields, 6};
  std::deque<PlotGrid> grids;

  void SetUp() override { run.hold(1, "ZERO", true).start(); }

  PlotGrid& path(DPoint from, DPoint to, int points = 40) {
    PlotGrid& g = new_grid(run.problem, grids, points);
    g.base.fromto = true;
    g.base.fromtree = trees::point_node_at(from.x, from.y, 0);
    g.base.totree = trees::point_node_at(to.x, to.y, 0);
    return g;
  }
  bool validate(PlotGrid& g) {
    EvaluatorLease evaluator{source_of(run.problem), run.problem.mesh, &run.problem.solution(), 0};
    return g.validate_1dplot_mesh(*evaluator);
  }
  DVector2 line_values(PlotGrid& g, const std::string& name) {
    EvaluatorLease evaluator{source_of(run.problem), run.problem.mesh, &run.problem.solution(), 0};
    TreeVector2 functions;
    functions.push(definition(run, name, 2));
    DVector2 values;
    ValueRange range;
    EXPECT_TRUE(build_line_data(g, values, range, functions, *evaluator));
    return values;
  }
};

TEST_F(StraightPath, AnElevationAlongTheDiagonalIsTheFieldAtItsDistance) {
  PlotGrid& g = path({0, 0}, {1, 1});
  ASSERT_TRUE(validate(g));
  EXPECT_EQ(g.base.axlabel, "Distance");
  const PlotMesh& mesh = *g.pmesh;
  const DVector2 values = line_values(g, "XY");
  for (int node = 1; node <= mesh.nodes(); ++node) {
    const double s = mesh.POS[node].x;
    EXPECT_NEAR(values[1][node], s * s / 2, 1e-6) << node;
    EXPECT_NEAR(g.plot_spot(node), s, 0);
  }
  EXPECT_NEAR(mesh.POS[mesh.nodes()].x, std::sqrt(2.0), 1e-9);
  EXPECT_EQ(mesh.ENDMARK[1], PathMark::start);
  EXPECT_EQ(mesh.ENDMARK[mesh.nodes()], PathMark::end);
  // Trapezoids: the integral of s²/2 over the length L is L³/6 to within L h²/12.
  EXPECT_NEAR(mesh.plot_integrate(values[1]), std::pow(std::sqrt(2.0), 3) / 6, 1e-4);
}

TEST_F(StraightPath, APathEntersWhereItMeetsTheMeshAndStepsAtRegions) {
  PlotGrid& g = path({-0.5, 0.3}, {1.5, 0.3});
  ASSERT_TRUE(validate(g));
  EXPECT_EQ(g.base.axistag, AxisTag::x);
  EXPECT_EQ(g.base.axlabel, "X");
  const PlotMesh& mesh = *g.pmesh;
  EXPECT_NEAR(mesh.REFPOS[1].x, 0, 1e-5) << "the path starts at the entry";
  EXPECT_NEAR(mesh.REFPOS[mesh.nodes()].x, 1, 1e-5);
  EXPECT_NEAR(mesh.POS[1].x, 0, 1e-3) << "ten halvings find the entry";
  // The crossing into the right half is a node of its own.
  ASSERT_EQ(g.pathnodes.size(), 3);
  const int crossing = g.pathnodes[2];
  const double spacing = 1.0 / (run.problem.mesh.order() * 40);
  EXPECT_NEAR(mesh.REFPOS[crossing].x, 0.5, spacing / 1000);  // ten halvings
  EXPECT_EQ(mesh.NODEKIND[crossing], NodeKind::edge);
  EXPECT_EQ(mesh.NBDID[crossing], 1);
  // Every cell lies in the region of its reference cell.
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    const DPoint3 middle =
        (mesh.REFPOS[mesh.NODIX[cell][1]] + mesh.REFPOS[mesh.NODIX[cell][2]]) / 2;
    EXPECT_EQ(run.problem.mesh.CELLREG[mesh.REFCELL[cell]], middle.x < 0.5 ? 1 : 2) << cell;
  }
  const DVector2 values = line_values(g, "SLOPE");
  for (int node = 1; node <= mesh.nodes(); ++node)
    EXPECT_NEAR(values[1][node], 2 * mesh.REFPOS[node].x - 0.3 + 1, 1e-9);
}

TEST_F(StraightPath, ARegionFilterMovesTheEntry) {
  // Only the right half of a path across both halves.
  PlotGrid& g = path({0, 0.5}, {1, 0.5});
  g.base.OnRegion.push(2);
  ASSERT_TRUE(validate(g));
  EXPECT_NEAR(g.pmesh->REFPOS[1].x, 0.5, 1e-5);
  EXPECT_NEAR(g.pmesh->POS[g.pmesh->nodes()].x, 0.5, 1e-3);
}

TEST_F(StraightPath, PathsThatCannotBeBuilt) {
  EXPECT_FALSE(validate(path({2, 2}, {3, 3}))) << "misses the domain";
  EXPECT_FALSE(validate(path({0, 0}, {1, 1}, 0))) << "no intervals";
  PlotGrid& zero = path({0.2, 0.2}, {0.2, 0.2});
  try {
    validate(zero);
    ADD_FAILURE() << "a path of no length";
  } catch (const RTException& fault) {
    EXPECT_EQ(fault.message, "ZERO Length Plot Axis");
  }
}

/// Meshed domains, for paths along boundaries.
struct BoundaryPath : ::testing::Test {
  std::deque<PlotGrid> grids;

  PlotGrid& along(MeshedScript& script, const std::string& loop_name, int points = 50) {
    PlotGrid& g = new_grid(script.problem, grids, points);
    const quorvex::domain& shape = *script.problem.domain;
    g.base.onloop = shape.find_loop_name(loop_name);
    EXPECT_GT(g.base.onloop, 0) << loop_name;
    return g;
  }
  bool validate(MeshedScript& script, PlotGrid& g) {
    EvaluatorLease evaluator{source_of(script.problem), script.problem.mesh,
                             &script.problem.solution(), 0};
    return g.validate_1dplot_mesh(*evaluator);
  }
  static double length(const PlotGrid& g) {
    const PlotMesh& mesh = *g.pmesh;
    double total = 0;
    for (int cell = 1; cell <= mesh.cells(); ++cell)
      total += norm(mesh.REFPOS[mesh.NODIX[cell][2]] - mesh.REFPOS[mesh.NODIX[cell][1]]);
    return total;
  }
};

TEST_F(BoundaryPath, TheSquareHasFourSidesInFourPieces) {
  MeshedScript square{R"(variables u equations u: del2(u) = 0
    boundaries region 1 start 'rim' (0, 0) value(u) = 0
      line to (1, 0) to (1, 1) to (0, 1) to close)"};
  PlotGrid& g = along(square, "rim");
  ASSERT_TRUE(validate(square, g));
  const PlotMesh& mesh = *g.pmesh;
  EXPECT_NEAR(length(g), 4, 1e-9);
  EXPECT_NEAR(mesh.POS[mesh.nodes()].x, 4, 1e-9);
  EXPECT_EQ(g.base.axlabel, "Distance");
  EXPECT_EQ(g.pathstarts.size(), 5) << "a start at each joint, and the end";
  for (int k = 2; k <= 4; ++k) {
    const int start = g.pathstarts[k];
    EXPECT_NEAR(mesh.POS[start].x, k - 1, 1e-9);
    EXPECT_EQ(mesh.POS[start - 1].x, mesh.POS[start].x) << "two nodes at the joint";
  }
  EXPECT_LT(norm(mesh.REFPOS[1] - mesh.REFPOS[mesh.nodes()]), 1e-9) << "closed";
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    const int side = mesh.REFSIDE[cell];
    ASSERT_GT(side, 0);
    EXPECT_GT(square.problem.mesh.cell_side_bdid(mesh.REFCELL[cell], side), 0);
  }
}

TEST_F(BoundaryPath, AStraightPathThroughAHoleHasAGap) {
  MeshedScript holed{R"(variables u equations u: del2(u) = 0
    boundaries region 1 start (0, 0) value(u) = 0 line to (3, 0) to (3, 1) to (0, 1) to close
      exclude start (1, 0.25) line to (2, 0.25) to (2, 0.75) to (1, 0.75) to close)"};
  PlotGrid& g = new_grid(holed.problem, grids, 60);
  g.base.fromto = true;
  g.base.fromtree = trees::point_node_at(0, 0.5, 0);
  g.base.totree = trees::point_node_at(3, 0.5, 0);
  ASSERT_TRUE(validate(holed, g));
  const PlotMesh& mesh = *g.pmesh;
  int pieces = 0;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    const DPoint3 a = mesh.REFPOS[mesh.NODIX[cell][1]], b = mesh.REFPOS[mesh.NODIX[cell][2]];
    EXPECT_FALSE(std::min(a.x, b.x) > 1 + 1e-3 && std::max(a.x, b.x) < 2 - 1e-3) << "in the hole";
    if (mesh.NABOR[cell][2] == 0) {
      ++pieces;
      EXPECT_EQ(mesh.ENDMARK[mesh.NODIX[cell][1]], PathMark::start);
    }
    if (mesh.NABOR[cell][1] == 0) {
      EXPECT_EQ(mesh.ENDMARK[mesh.NODIX[cell][2]], PathMark::end);
    }
  }
  EXPECT_EQ(pieces, 2);
  EXPECT_NEAR(length(g), 2, 1e-3);
}

TEST_F(BoundaryPath, TheUnitCircleIsTwoPi) {
  MeshedScript disc{R"(variables u equations u: del2(u) = 0
    boundaries region 1 start 'rim' (1, 0) value(u) = 0 arc (center = 0, 0) angle = 360)"};
  PlotGrid& g = along(disc, "rim", 200);
  ASSERT_TRUE(validate(disc, g));
  EXPECT_NEAR(length(g), 2 * std::numbers::pi, 2e-3 * std::numbers::pi);
  for (const DPoint3& p : g.pmesh->REFPOS) EXPECT_NEAR(norm(p), 1, 1e-3);
}

TEST_F(BoundaryPath, ARegionThatTheBoundaryDoesNotTouchEndsWithAnError) {
  MeshedScript two{R"(variables u equations u: del2(u) = 0
    boundaries
      region 1 start 'rim' (0, 0) value(u) = 0 line to (3, 0) to (3, 3) to (0, 3) to close
      region 2 start (1, 1) line to (2, 1) to (2, 2) to (1, 2) to close)"};
  PlotGrid& g = along(two, "rim");
  g.base.OnRegion.push(2);
  try {
    validate(two, g);
    ADD_FAILURE() << "no edge of the rim borders region 2";
  } catch (const RTException& fault) {
    EXPECT_EQ(fault.message, "No Edges on Requested Elevation");
  }
  PlotGrid& outer = along(two, "rim");
  outer.base.OnRegion.push(1);
  ASSERT_TRUE(validate(two, outer));
  EXPECT_NEAR(length(outer), 12, 1e-9);
}

}  // namespace
}  // namespace quorvex

namespace quorvex {
namespace {

TEST(RodGrid, NodesStandWhereTheExpressionPutsThem) {
  MeshedScript rod{R"(coordinates cartesian1 variables u definitions moved = x + 1
    equations u: div(grad(u)) + 2 = 0
    boundaries region 1 start (0) point value(u) = 0 line to (1) point value(u) = 0)"};
  std::deque<PlotGrid> grids;
  PlotGrid& g = new_grid(rod.problem, grids, 0);
  g.base.gridmapped = true;
  g.base.axistag = AxisTag::node_position;
  EvaluatorLease evaluator{source_of(rod.problem), rod.problem.mesh, &rod.problem.solution(), 0};
  ASSERT_TRUE(g.validate_1dplot_mesh(*evaluator));
  const PlotMesh& mesh = *g.pmesh;
  EXPECT_EQ(mesh.nodes(), rod.problem.mesh.live_nodes());
  DVector numbers;
  ValueRange range;
  ASSERT_TRUE(build_meshplot1(g, numbers, range, definition(rod, "MOVED", 1), *evaluator));
  EXPECT_LE(range.lower, 0);
  EXPECT_GE(range.upper, mesh.nodes());
  for (int node = 1; node <= mesh.nodes(); ++node) {
    EXPECT_NEAR(g.plot_spot(node), mesh.REFPOS[node].x + 1, 1e-12);
    if (node > 1) {
      EXPECT_GT(mesh.REFPOS[node].x, mesh.REFPOS[node - 1].x) << "in order";
    }
  }
  EXPECT_NEAR(g.fitbox.xmin, 1, 1e-12);
  EXPECT_NEAR(g.fitbox.xmax, 2, 1e-12);
}

// An elevation of a rod is clipped to the rod; one that lies wholly beside it holds nothing, and
// is reported as empty rather than drawn as a sliver at the rod's end.
TEST(RodGrid, APathIsClippedToTheRodAndOneBesideItHoldsNothing) {
  MeshedScript rod{R"(coordinates cartesian1 variables u equations u: div(grad(u)) + 2 = 0
    boundaries region 1 start (0) point value(u) = 0 line to (1) point value(u) = 0)"};
  struct Case {
    double from, to;
    bool holds;
    double first, last;
  };
  const Case cases[] = {{2, 3, false, 0, 0},    {-2, -1, false, 0, 0},  {3, 2, false, 0, 0},
                        {1, 3, false, 0, 0},    {0.5, 2, true, 0.5, 1}, {-1, 0.25, true, 0, 0.25},
                        {1.5, -0.5, true, 1, 0}};
  std::deque<PlotGrid> grids;
  EvaluatorLease evaluator{source_of(rod.problem), rod.problem.mesh, &rod.problem.solution(), 0};
  for (const Case& c : cases) {
    PlotGrid& g = new_grid(rod.problem, grids, 20);
    g.base.fromto = true;
    g.base.fromtree = trees::point_node_at(c.from, 0, 0);
    g.base.totree = trees::point_node_at(c.to, 0, 0);
    const std::string name = std::to_string(c.from) + " to " + std::to_string(c.to);
    const bool holds = g.validate_1dplot_mesh(*evaluator);
    EXPECT_EQ(holds, c.holds) << name;
    if (!holds || !c.holds) continue;
    const PlotMesh& mesh = *g.pmesh;
    // A path that starts or ends outside unclipped finds the rod's end by ten halvings.
    EXPECT_NEAR(mesh.REFPOS[1].x, c.first, 1e-4) << name;
    EXPECT_NEAR(mesh.REFPOS[mesh.nodes()].x, c.last, 1e-4) << name;
  }
}

}  // namespace
}  // namespace quorvex
