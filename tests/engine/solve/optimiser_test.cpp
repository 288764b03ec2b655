#include "engine/solve/optimiser.h"

#include <gtest/gtest.h>

#include "tests/engine/solve/square_problem.h"

#include <cmath>
#include <functional>

namespace quorvex {
namespace {

OptimizerSetup parameters(std::vector<double> initial, std::vector<double> scales) {
  OptimizerSetup setup;
  for (std::size_t i = 0; i < initial.size(); ++i) {
    setup.parameter_ids.push(static_cast<int>(i + 1));
    setup.initial_values.push(initial[i]);
    setup.scales.push(scales[i]);
    setup.lower_bounds.push(-1e300);
    setup.upper_bounds.push(1e300);
  }
  return setup;
}

/// Runs the search as the job does; returns the best set and counts the runs.
DVector search(const OptimizerSetup& setup, const std::function<double(const DVector&)>& f,
               int& runs, const std::function<void(const DVector&)>& each = {}) {
  Optimizer optimizer;
  optimizer.init(setup, 2e-7, 2e-7);
  runs = 0;
  for (DVector set = optimizer.next_set(); runs < 1000; set = optimizer.next_set()) {
    if (each) each(set);
    ++runs;
    optimizer.report(f(set));
    if (optimizer.finished()) break;
  }
  // The job then takes the next set proposed, and at the end the best one.
  return optimizer.best_set();
}

double bowl(const DVector& p) { return std::pow(p[1] - 2, 2) + std::pow(p[2] + 1, 2); }

TEST(Optimizer, FindsTheLeastValueOfAQuadratic) {
  int runs = 0;
  const DVector best = search(parameters({0, 0}, {1, 1}), bowl, runs);
  EXPECT_NEAR(best[1], 2, 1e-3);
  EXPECT_NEAR(best[2], -1, 1e-3);
  EXPECT_LT(runs, 100);
}

TEST(Optimizer, AFirstValueOfZeroDoesNotEndTheSearch) {
  int runs = 0;
  // The first run, at (0.5, 0.5), gives 0.
  const DVector best = search(
      parameters({0, 0}, {1, 1}), [](const DVector& p) { return bowl(p) - 4.5; }, runs);
  EXPECT_NEAR(best[1], 2, 1e-3);
  EXPECT_NEAR(best[2], -1, 1e-3);
}

TEST(Optimizer, FirstRunsAreHalfAScaleAboutTheStart) {
  Optimizer optimizer;
  optimizer.init(parameters({3}, {2}), 1e-9, 1e-9);
  EXPECT_DOUBLE_EQ(optimizer.next_set()[1], 4);
  optimizer.report(1);
  EXPECT_DOUBLE_EQ(optimizer.next_set()[1], 2);
}

TEST(Optimizer, BoundedParametersStayWithinTheirBounds) {
  OptimizerSetup setup = parameters({0, 0}, {1, 1});
  setup.lower_bounds[1] = 0;
  setup.upper_bounds[1] = 1;
  setup.bounded.push(1);
  int runs = 0;
  const DVector best = search(setup, bowl, runs, [](const DVector& set) {
    EXPECT_GE(set[1], 0);
    EXPECT_LE(set[1], 1);
  });
  EXPECT_NEAR(best[1], 1, 1e-3);
  EXPECT_NEAR(best[2], -1, 1e-2);
  EXPECT_LT(runs, 200);
}

TEST(Optimizer, TheObjectiveIsEvaluatedOnTheSolution) {
  SquareProblem run{
      "variables u definitions zero = 0 goal = 10*integral(u) - val(u, 0.5, 0.5) "
      "equations del2(u) + 1 = 0",
      8};
  run.hold(1, "ZERO", true).solve();
  run.problem.optimization.objective = trees::new_node(Op::param, run.symbol("GOAL").index);
  EXPECT_NEAR(objective_value(run.problem), 0.351443 - 0.0736714, 1e-5);
}

TEST(Optimizer, MaximizeSeeksTheGreatestValueOfTheScriptsGoal) {
  for (const std::string goal :
       {"minimize (a - 2)^2 + (b + 1)^2", "maximize 7 - (a - 2)^2 - (b + 1)^2"}) {
    SCOPED_TRACE(goal);
    ParsedScript script{
        "variables u definitions a = 0 b = 0 equations u = 0 boundaries region 1 "
        "start(0, 0) line to (1, 0) to (1, 1) to close " +
        goal + " versus a(0, 1), b(0, 1)"};
    OptimizerSetup& setup = script.problem.optimization;
    ASSERT_TRUE(setup.requested) << script.error;
    Optimizer optimizer;
    optimizer.init(setup, 2e-7, 2e-7);
    Parameter& parameters = script.problem.formulas.parameters;
    int runs = 0;
    for (DVector set = optimizer.next_set(); runs < 100; set = optimizer.next_set(), ++runs) {
      for (int i = 1; i <= set.size(); ++i) {
        parameters.define_param(setup.parameter_ids[i], 0, 0, trees::new_real(set[i]));
        parameters[setup.parameter_ids[i]].unlock();
      }
      optimizer.report(objective_value(script.problem));
      if (optimizer.finished()) break;
    }
    EXPECT_LT(runs, 100);
    EXPECT_NEAR(optimizer.best_set()[1], 2, 1e-3);
    EXPECT_NEAR(optimizer.best_set()[2], -1, 1e-3);
  }
}

}  // namespace
}  // namespace quorvex
