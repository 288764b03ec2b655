#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <numbers>

#include "engine/plot/grid/plot_lines.h"
#include "engine/plot/plot_kinds_common.h"
#include "tests/engine/plot/plot_fixtures.h"

namespace quorvex {
namespace {

struct Kinds : ::testing::Test {
  SquareProblem run{R"(coordinates xcylinder('Z', 'R') variables u
    definitions zero = 0 one = 1 along = z equations del2(u) = 0)",
                    6};
  std::deque<PlotGrid> grids;
  Plot request;

  void SetUp() override {
    run.hold(1, "ZERO", true).start();
    request.setup(1, PlotKind::contourplot, false, run.problem.controls);
  }
  PlotGrid& plane(int points = 20) {
    PlotGrid& g = new_grid(run.problem, grids, points);
    EvaluatorLease evaluator{source_of(run.problem), run.problem.mesh, &run.problem.solution(), 0};
    EXPECT_TRUE(g.validate_plot_mesh(*evaluator));
    return g;
  }
};

TEST_F(Kinds, TheRangeRule) {
  PlotWork plot{run.problem, request};
  struct Case {
    double lower, upper, data_min, data_max;
    int n;
    double expected_lower, expected_upper;
    int expected_n;
  };
  const Case cases[] = {
      {1e300, -1e300, 5, 5, 15, 5 - 2.5e-4, 5 + 2.5e-4, 2},  // a constant
      {0, 10, 2, 8, 15, 0, 10, 15},                          // a RANGE holds
      {0, 10, -1, 12, 15, -1, 12, 15},                       // ... but widens to the data
      {1e300, -1e300, 0, 0, 15, -1, 1, 2},                   // zero everywhere
  };
  for (const Case& c : cases) {
    ValueRange range{c.lower, c.upper, c.data_min, c.data_max};
    EXPECT_EQ(plot::set_range(plot, range, c.n), c.expected_n);
    EXPECT_NEAR(range.lower, c.expected_lower, 1e-12);
    EXPECT_NEAR(range.upper, c.expected_upper, 1e-12);
  }
  request.logflags = LogAxis::third;
  request.loglimit = 3;
  ValueRange range{1e300, -1e300, 1e-9, 1};
  plot::set_range(plot, range, 15);
  EXPECT_NEAR(range.lower, 1e-3, 1e-15);
  // Nowhere positive: the range stays the data's, for the linear drawing that takes over.
  range = ValueRange{1e300, -1e300, -0.5, -0.4};
  plot::set_range(plot, range, 15);
  EXPECT_DOUBLE_EQ(range.lower, -0.5);
  EXPECT_DOUBLE_EQ(range.upper, -0.4);
}

TEST_F(Kinds, ALogAxisThatCannotApplyFallsBack) {
  PlotWork plot{run.problem, request};
  request.logflags = LogAxis::first | LogAxis::second;
  plot::check_logs(plot, 2, 0, 0.5, 0);
  EXPECT_EQ(request.logflags, LogAxis::second);
  plot::check_logs(plot, 0, -1, -1, -1);
  EXPECT_EQ(request.logflags, LogAxis::second) << "no axis examined";
}

TEST_F(Kinds, IntegralsOfRevolution) {
  PlotGrid& g = plane();
  PlotWork plot{run.problem, request};
  const DVector one = values_of(run, g, "ONE");
  // The axis is kept a position tolerance away, which takes that much area off.
  EXPECT_NEAR(plot::integrate_2dplot(plot, g, one), 1, 2e-6) << "an area";
  request.surfintegrate = true;
  EXPECT_NEAR(plot::integrate_2dplot(plot, g, one), std::numbers::pi, 1e-6) << "a volume";
  // On the square the volume is the same about either axis; a moment about R = 0 is not (pi / 2
  // about R, 2 pi / 3 about Z). The product R z, taken linear on each cell, is good to h^2.
  const DVector along = values_of(run, g, "ALONG");
  EXPECT_NEAR(plot::integrate_2dplot(plot, g, along), std::numbers::pi / 2, 1e-4)
      << "the radius is R, the second coordinate";
}

TEST_F(Kinds, ContoursChooseTheirLevels) {
  PlotGrid& g = plane();
  PlotWork plot{run.problem, request};
  plot.values.push(values_of(run, g, "ALONG"));
  ValueRange range;
  range.reset_data();
  for (double v : plot.values[1]) range.widen(v, {});
  EvaluatorLease evaluator{source_of(run.problem)};
  const auto drawn = [&] {
    std::size_t words = 0;
    for (ListNumber list : {PlotList, GridList, LabelList}) {
      plot.drawing.lists()[list].swap();
      words += plot.drawing.lists()[list].display_words().size();
    }
    return words;
  };
  plot::contour_plot(plot, g, g.fitbox, range, plot.values[1], {}, 10, false, *evaluator);
  EXPECT_GT(plot.worklevels.size(), 5);
  EXPECT_GT(drawn(), 1000u);
  // CONTOURS=0 without levels draws the frame and the boundary, and no level.
  plot.worklevels.clear();
  plot::contour_plot(plot, g, g.fitbox, range, plot.values[1], {}, 0, false, *evaluator);
  EXPECT_TRUE(plot.worklevels.empty());
}

TEST(FieldLines, RunDownhillAcrossTheMesh) {
  // u = x on two triangles of the unit square: the line from (0.7, 0.4) runs to x = 0.
  PlotMesh mesh(2, nullptr);
  for (DPoint3 p : {DPoint3{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) mesh.new_node(p);
  mesh.new_cell2(1, 2, 3, 1);
  mesh.new_cell2(1, 3, 4, 1);
  mesh.resolve_nabors();
  DVector u{0, 1, 1, 0};
  const Polyline line = trace_field(mesh, u, {0.7, 0.4}, 1);
  ASSERT_GE(line.size(), 2u);
  EXPECT_NEAR(line.back().x, 0, 1e-12);
  for (const DPoint& p : line) EXPECT_NEAR(p.y, 0.4, 1e-12);
  // A constant field has no direction: the line is its start alone.
  DVector flat{2, 2, 2, 2};
  EXPECT_EQ(trace_field(mesh, flat, {0.7, 0.4}, 1).size(), 1u);
}

}  // namespace
}  // namespace quorvex
