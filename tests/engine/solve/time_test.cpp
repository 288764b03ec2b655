#include <cmath>
#include <numbers>

#include "engine/solve/time_driver.h"
#include "tests/engine/solve/square_problem.h"

namespace quorvex {
namespace {

using std::numbers::pi;

/// A problem in time, from t = 0 to `end`.
struct TimeProblem : SquareProblem {
  TimeProblem(const std::string& text, double end, int steps = 4) : SquareProblem(text, steps) {
    problem.controls.endtime = end;
    problem.controls.regrid = false;
  }

  TimeProblem& run() {
    start();
    finished = timsolve::evolve(problem, *this);
    return *this;
  }

  bool finished = false;
};

TEST(TimeWeights, AreThoseOfTheInterpolatingPolynomial) {
  timsolve::Weights w{};
  // Levels at 0, 1, 3 and 4.
  const timsolve::Times t{0, 1, 3, 4};
  ASSERT_TRUE(timsolve::time_weights(t, 2, w));
  const double order2[] = {4.0 / 3, -1.5, 1.0 / 6, 0};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(w[i], order2[i], 1e-14) << i;
  ASSERT_TRUE(timsolve::time_weights(t, 3, w));
  const double order3[] = {19.0 / 12, -2, 2.0 / 3, -0.25};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(w[i], order3[i], 1e-14) << i;
  const timsolve::Weights c = timsolve::error_coefficients(t);
  const double expected[] = {1.0 / 3, -2.0 / 3, 2.0 / 3, -1.0 / 3};
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(c[i], expected[i], 1e-14) << i;

  // Each order differentiates the polynomials of its degree exactly, on unequal steps.
  const timsolve::Times uneven{0.1, 0.35, 0.5, 0.9};
  for (int order = 1; order <= 3; ++order) {
    ASSERT_TRUE(timsolve::time_weights(uneven, order, w));
    double sum = 0, slope = 0;
    for (int i = 0; i < 4; ++i) {
      sum += w[i];
      slope += w[i] * std::pow(uneven[3 - i], order);
    }
    EXPECT_NEAR(sum, 0, 1e-12) << order;
    EXPECT_NEAR(slope, order * std::pow(uneven[3], order - 1), 1e-10) << order;
    const timsolve::Extrapolation e = timsolve::extrapolation(uneven, order);
    double value = 0, rate = 0;
    for (int i = 0; i < std::min(order + 1, 3); ++i) {
      value += e.value[i] * std::pow(uneven[2 - i], std::min(order, 2));
      rate += e.rate[i] * std::pow(uneven[2 - i], std::min(order, 2));
    }
    EXPECT_NEAR(value, std::pow(uneven[3], std::min(order, 2)), 1e-12) << order;
    EXPECT_NEAR(rate, std::min(order, 2) * std::pow(uneven[3], std::min(order, 2) - 1), 1e-10);
  }
  EXPECT_FALSE(timsolve::time_weights({0, 1, 1, 2}, 2, w));
}

TEST(StepControl, KeepsTheStepInsideTheBandAndRetriesBelowIt) {
  using timsolve::judge_step;
  struct Case {
    double allowed, dt, proposed;
    bool first_try;
    double limit;
    bool retry;
    double next;
  } cases[] = {
      {0.95, 1, 1, true, 0, false, 1},    // the lower edge of the band
      {1.2, 1, 1, true, 0, false, 1},     // inside it
      {1.3, 1, 1, true, 0, false, 1.25},  // above: limited growth
      {0.8, 1, 1, true, 0, false, 0.8},   // below the band, but acceptable
      {0.6, 1, 1, true, 0, true, 0.6},    // too large a step
      {0.01, 1, 1, true, 0, true, 0.1},   // at most a tenfold cut
      {2, 0.5, 1, false, 0, false, 0.5},  // after retries, the step that succeeded
      {2, 1, 1, true, 0.7, false, 0.7},   // the LIMIT of the TIME section
  };
  for (const Case& c : cases) {
    const timsolve::Judgement j =
        judge_step(c.allowed, c.dt, c.proposed, c.first_try, false, c.limit);
    EXPECT_EQ(j.retry, c.retry) << c.allowed;
    EXPECT_DOUBLE_EQ(j.dt, c.next) << c.allowed;
  }
  EXPECT_DOUBLE_EQ(judge_step(2, 1, 1, true, true, 0).dt, 1.05);
  EXPECT_DOUBLE_EQ(timsolve::step_from_error(2, 0, 1e-3, 4, false), 2.6);
  EXPECT_DOUBLE_EQ(timsolve::step_from_error(2, 0, 1e-3, 4, true), 2.2);
  EXPECT_NEAR(timsolve::step_from_error(1, 16e-3, 1e-3, 4, false), 0.5, 1e-14);
  EXPECT_NEAR(timsolve::step_from_error(1, 8e-3, 1e-3, 3, false), 0.5, 1e-14);
  EXPECT_NEAR(timsolve::step_from_error(1, 32e-3, 1e-3, 5, false), 0.5, 1e-14);
}

/// u' = -u from 1, to t = 1 with a fixed step: the relative error of u(1).
double decay_error(int torder, double dt) {
  TimeProblem decay{
      "variables u global variables g definitions result = g "
      "initial values g = 1 u = 0 equations u: u = 0 g: dt(g) = -g",
      1, 2};
  Controls& controls = decay.problem.controls;
  controls.fixdt = true;
  controls.deltat = dt;
  controls.torder = torder;
  decay.run();
  EXPECT_TRUE(decay.finished);
  EXPECT_NEAR(decay.problem.current_time(), 1, 1e-9);
  return std::abs(decay.report("RESULT") / std::exp(-1.0) - 1);
}

TEST(TimeRun, FixedStepsShowTheOrderOfTheMethod) {
  const struct {
    int torder;
    double errors[3];
  } cases[] = {
      {1, {9.8e-3, 4.9e-3, 2.5e-3}}, {2, {1.7e-4, 4.2e-5, 1.0e-5}}, {3, {2.8e-4, 7.1e-5, 1.8e-5}}};
  for (const auto& c : cases) {
    int i = 0;
    for (double dt : {0.02, 0.01, 0.005}) {
      const double error = decay_error(c.torder, dt);
      EXPECT_NEAR(error, c.errors[i], 0.06 * c.errors[i]) << c.torder << " " << dt;
      ++i;
    }
  }
}

/// The heat equation on the square with u(0) = sin(pi x), u = 0 at x = 0 and x = 1, and no flux
/// through the other two sides: u = exp(-pi^2 t) sin(pi x).
const std::string kHeat = R"(variables u definitions zero = 0 middle = val(u, 0.5, 0.5)
    initial values u = sin(pi*x) equations u: del2(u) = dt(u))";

TEST(TimeRun, HeatEquationMeetsItsSeriesSolution) {
  const double exact = std::exp(-pi * pi * 0.1);
  const struct {
    double terrlim;
    bool extrapolate, explicit_steps;
    double tolerance;
    int most_steps;
  } cases[] = {{0.002, true, false, 5e-3, 60},
               {1e-5, true, false, 5e-4, 400},
               {0.002, false, false, 5e-3, 60},
               {0.002, true, true, 5e-3, 200}};
  int default_steps = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.terrlim << c.extrapolate << c.explicit_steps);
    std::string text = kHeat;
    text.insert(text.find("initial"), "terrlim = " + std::to_string(c.terrlim) + " ");
    TimeProblem heat{text, 0.1, 8};
    Controls& controls = heat.problem.controls;
    controls.extrapolate = c.extrapolate;
    controls.explicit_steps = c.explicit_steps;
    // Smoothing the rates would add a spatial error of its own.
    controls.smoothexplicit = 0;
    heat.hold(1, "ZERO", false);
    heat.run();
    EXPECT_TRUE(heat.finished);
    EXPECT_NEAR(heat.problem.current_time(), 0.1, 1e-9);
    EXPECT_NEAR(heat.report("MIDDLE") / exact, 1, c.tolerance);
    EXPECT_LE(heat.problem.cycle, c.most_steps);
    if (c.terrlim == 0.002 && c.extrapolate && !c.explicit_steps)
      default_steps = heat.problem.cycle;
    if (c.explicit_steps) {
      EXPECT_GT(heat.problem.cycle, default_steps);
    }
    EXPECT_FALSE(heat.job.failed());
  }
}

}  // namespace
}  // namespace quorvex
