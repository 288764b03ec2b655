#include <gtest/gtest.h>

#include <cmath>
#include <deque>

#include "engine/plot/grid/grid_builders.h"
#include "engine/plot/grid/plot_lines.h"
#include "tests/engine/plot/plot_fixtures.h"

namespace quorvex {
namespace {

constexpr const char* kFields = R"(variables u
  definitions zero = 0 f = x^2 + 3*y bowl = (2*x - 1)^2 + (2*y - 1)^2 one = 1 xy = x*y slope = x + 3*y
  equations del2(u) = 0)";

struct PlaneGrid : ::testing::Test {
  SquareProblem run{kFields, 6};
  std::deque<PlotGrid> grids;

  void SetUp() override { run.hold(1, "ZERO", true).start(); }
  PlotGrid& grid(int points) { return new_grid(run.problem, grids, points); }
  bool validate(PlotGrid& g) {
    EvaluatorLease evaluator{source_of(run.problem), run.problem.mesh, &run.problem.solution(), 0};
    return g.validate_plot_mesh(*evaluator);
  }
  /// Gives the right half a material of its own.
  void second_material() {
    CompMesh& mesh = run.problem.mesh;
    for (int cell = 1; cell <= mesh.cells(); ++cell)
      if (mesh.CELLREG[cell] == 2) mesh.CELLMAT[cell] = 2;
  }
};

TEST_F(PlaneGrid, ValuesAreTheFieldAtTheReferencePositions) {
  PlotGrid& g = grid(40);
  ASSERT_TRUE(validate(g));
  const PlotMesh& mesh = *g.pmesh;
  EXPECT_GT(mesh.cells(), 2 * 6 * 6 * 9);  // refined beyond the linearised cubic cells
  const DVector values = values_of(run, g, "F");
  for (int node = 1; node <= mesh.nodes(); ++node) {
    const DPoint3& p = mesh.REFPOS[node];
    EXPECT_NEAR(values[node], p.x * p.x + 3 * p.y, 1e-3) << node;
    EXPECT_EQ(mesh.POS[node], p);
  }
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    const DPoint3 c = (mesh.corner(cell, 1) + mesh.corner(cell, 2) + mesh.corner(cell, 3)) / 3;
    LocalCoord at;
    EXPECT_GT(run.problem.mesh.triangle_inside(mesh.REFCELL[cell], c, at), -1e-9) << cell;
    EXPECT_GT(mesh.straight_measure(cell), 0) << "counter-clockwise " << cell;
  }
  EXPECT_EQ(g.base.axlabel, "X");
  EXPECT_EQ(g.fitbox, (DRect{0, 0, 1, 1}));
}

TEST_F(PlaneGrid, IntegralsOverThePlotMesh) {
  PlotGrid& g = grid(40);
  ASSERT_TRUE(validate(g));
  EXPECT_NEAR(g.pmesh->plot_integrate(values_of(run, g, "ONE")), 1, 1e-12);
  EXPECT_NEAR(g.pmesh->plot_integrate(values_of(run, g, "XY")), 0.25, 1e-3);
}

TEST_F(PlaneGrid, ContoursOfABowlAreCircles) {
  second_material();  // the circles cross the interface at x = 0.5
  PlotGrid& g = grid(60);
  ASSERT_TRUE(validate(g));
  const DVector values = values_of(run, g, "BOWL");
  for (double radius : {0.5, 0.8}) {
    const ContourLines lines = trace_contours(*g.pmesh, values, radius * radius);
    ASSERT_EQ(lines.open.size() + lines.closed.size(), 1u) << radius;
    const Polyline& line = lines.open.empty() ? lines.closed[0] : lines.open[0];
    EXPECT_GT(line.size(), 50u);
    EXPECT_LT(norm(line.front() - line.back()), 1e-9) << "closed";
    for (const DPoint& p : line) EXPECT_NEAR(std::hypot(2 * p.x - 1, 2 * p.y - 1), radius, 1e-3);
  }
}

TEST_F(PlaneGrid, AContourRunsOnAcrossAMaterialInterface) {
  second_material();
  PlotGrid& g = grid(20);
  ASSERT_TRUE(validate(g));
  const PlotMesh& mesh = *g.pmesh;
  int images = 0;
  for (const Row<4>& row : mesh.NABOR)
    for (int k = 1; k <= 3; ++k) images += row[k] < 0;
  EXPECT_GT(images, 0) << "the materials are split";
  const ContourLines lines = trace_contours(mesh, values_of(run, g, "SLOPE"), 2.1);
  ASSERT_EQ(lines.open.size(), 1u);
  EXPECT_TRUE(lines.closed.empty());
  const Polyline& line = lines.open[0];
  EXPECT_NEAR(std::min(line.front().x, line.back().x), 0, 1e-12);
  EXPECT_NEAR(std::max(line.front().x, line.back().x), 1, 1e-12);
  for (const DPoint& p : line)
    EXPECT_NEAR(p.x + 3 * p.y, 2.1, 1e-3);  // values are pulled into their cells
}

TEST_F(PlaneGrid, AWindowFarSmallerThanACellStillHoldsThatCell) {
  PlotGrid& g = grid(40);
  g.base.framed = true;
  g.base.framebox = {0.31, 0.27, 0, 0.31 + 1e-5, 0.27 + 1e-5, 0};
  ASSERT_TRUE(validate(g));
  EXPECT_TRUE(g.framecut);
  Element probe;
  probe.set_basis(*g.pmesh->basis, *g.pmesh->xbasis);
  EXPECT_GT(g.pmesh->finder.find_cell(probe, {0.31 + 5e-6, 0.27 + 5e-6, 0}, false, 0), 0);
  EXPECT_LT(g.pmesh->cells(), 20);
}

TEST_F(PlaneGrid, RegionsChooseTheCells) {
  PlotGrid& east = grid(0);
  east.base.OnRegion.push(2);
  ASSERT_TRUE(validate(east));
  for (int cell = 1; cell <= east.pmesh->cells(); ++cell)
    EXPECT_EQ(run.problem.mesh.CELLREG[east.pmesh->REFCELL[cell]], 2);
  EXPECT_EQ(east.pmesh->cells(), 6 * 6 * 9) << "no refinement with no points";

  PlotGrid& none = grid(10);
  none.base.OnRegion.push(7);
  EXPECT_FALSE(validate(none));
}

TEST_F(PlaneGrid, ArrowLattice) {
  PlotGrid& lattice = grid(11);
  lattice.base.vectors = true;
  ASSERT_TRUE(validate(lattice));
  EXPECT_EQ(lattice.vecpoints.size(), 10 * 10);
  EXPECT_DOUBLE_EQ(lattice.vxspace, 0.1);
  for (int k = 1; k <= lattice.vecpoints.size(); ++k) {
    LocalCoord at;
    EXPECT_GT(lattice.pmesh->triangle_inside(lattice.veccells[k], lattice.vecpoints[k], at), -1e-3);
  }
  PlotGrid& single = grid(1);
  single.base.vectors = true;
  ASSERT_TRUE(validate(single));
  EXPECT_TRUE(single.vecpoints.empty());
}

TEST_F(PlaneGrid, MatrixGridOfIndices) {
  PlotGrid& g = grid(0);
  g.base.matrixgrid = true;
  EvaluatorLease evaluator{source_of(run.problem)};
  grid_build::build_matrixgrid(g, 3, 4, *evaluator);
  const PlotMesh& mesh = *g.pmesh;
  EXPECT_EQ(mesh.nodes(), 12);
  EXPECT_EQ(mesh.cells(), 2 * 2 * 3);
  EXPECT_EQ(g.base.axlabel, "Index 1");
  EXPECT_EQ(mesh.POS[(2 - 1) * 4 + 3], (DPoint3{2, 3, 0}));
  double area = 0;
  for (int cell = 1; cell <= mesh.cells(); ++cell) area += mesh.straight_measure(cell);
  EXPECT_DOUBLE_EQ(area, 2 * 3);
  grid_build::build_matrixgrid(g, 1, 5, *evaluator);
  EXPECT_EQ(g.pmesh->nodes(), 5);
  EXPECT_EQ(g.pmesh->cells(), 0);
}

}  // namespace
}  // namespace quorvex
