#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/exchange/exports.h"
#include "engine/plot/plot_driver.h"
#include "tests/engine/plot/plot_fixtures.h"

namespace quorvex {
namespace {

/// The distances of the starts from the nearest corner of the unit square, in order.
std::vector<double> corner_distances(const DPoint3Vector& points) {
  std::vector<double> distances;
  for (const DPoint3& p : points)
    distances.push_back(std::min({std::hypot(p.x, p.y), std::hypot(p.x - 1, p.y),
                                  std::hypot(p.x - 1, p.y - 1), std::hypot(p.x, p.y - 1)}));
  std::sort(distances.begin(), distances.end());
  return distances;
}

TEST(FieldLineStarts, SpacedAlongTheBoundaryByLengthOrByFlux) {
  MeshedScript run{R"(
    definitions f = x
    boundaries region 1 start (0, 0) line to (1, 0) to (1, 1) to (0, 1) to close)"};
  PDEData& problem = run.problem;
  const int number = problem.plots.push();
  Plot& plot = problem.plots[number];
  plot.setup(number, PlotKind::contourplot, false, problem.controls);
  plot.plottrees.push(definition(run, "F", problem.domain->regions.size()));
  EngineExports exports;
  PlotDriver driver{problem, exports, make_plot_kinds(problem)};
  driver.bind_plots();
  PlotWork& work = driver.work(number);
  EvaluatorLease evaluator{source_of(problem), &problem.solution(), 0};

  plot.fluxspacing = 0;
  // Spacing 2: every edge is shorter and gets one start, at its middle.
  driver.boundary_starts(work, 1, 2, *evaluator);
  ASSERT_EQ(work.fieldpoints.size(), 4);
  for (double d : corner_distances(work.fieldpoints)) EXPECT_NEAR(d, 0.5, 1e-9);
  // Spacing 0.5: a tenth of it in from each end of every edge.
  work.fieldpoints.clear();
  driver.boundary_starts(work, 1, 8, *evaluator);
  ASSERT_EQ(work.fieldpoints.size(), 8);
  for (double d : corner_distances(work.fieldpoints)) EXPECT_NEAR(d, 0.05, 1e-9);

  // The flux of grad(x) crosses only the two upright edges: two starts on each, a quarter of
  // the way in from either end; the others get one start each, where they begin.
  plot.fluxspacing = 1;
  work.fieldpoints.clear();
  driver.boundary_starts(work, 1, 4, *evaluator);
  int upright = 0;
  for (const DPoint3& p : work.fieldpoints) {
    if (std::abs(p.x) > 1e-9 && std::abs(p.x - 1) > 1e-9) continue;
    if (std::abs(p.y) < 1e-9 || std::abs(p.y - 1) < 1e-9) continue;
    EXPECT_NEAR(std::min(p.y, 1 - p.y), 0.25, 1e-6);
    ++upright;
  }
  EXPECT_EQ(upright, 4);
}

}  // namespace
}  // namespace quorvex
