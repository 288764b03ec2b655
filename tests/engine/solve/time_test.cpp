#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <numbers>

#include "engine/refine/comp_refine.h"
#include "engine/solve/time_driver.h"
#include "tests/engine/solve/square_problem.h"
#include "tests/support/captured_log.h"
#include "tests/support/scratch_folder.h"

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

TEST(TimeWeights, DoNotOverflowOrUnderflowAtStepsFarFromOne) {
  // The weights are ratios of products of three or more steps: of 1e103 they overflowed, and of
  // 1e-103 they underflowed, though each ratio is of order one over the step.
  const timsolve::Times unit{0.1, 0.35, 0.5, 0.9};
  const auto near = [](double a, double b) { return std::abs(a - b) <= 1e-13 * std::abs(b); };
  for (double size : {1e300, 1e120, 1e-120, 1e-300}) {
    SCOPED_TRACE(size);
    timsolve::Times t;
    for (int i = 0; i < 4; ++i) t[i] = unit[i] * size;
    const timsolve::Weights c = timsolve::error_coefficients(t),
                            c1 = timsolve::error_coefficients(unit);
    for (int i = 0; i < 4; ++i) EXPECT_PRED2(near, c[i], c1[i]) << i;
    for (int order = 1; order <= 3; ++order) {
      timsolve::Weights w{}, w1{};
      ASSERT_TRUE(timsolve::time_weights(t, order, w)) << order;
      ASSERT_TRUE(timsolve::time_weights(unit, order, w1));
      for (int i = 0; i <= order; ++i) EXPECT_PRED2(near, w[i] * size, w1[i]) << order << i;
      const timsolve::Extrapolation e = timsolve::extrapolation(t, order),
                                    e1 = timsolve::extrapolation(unit, order);
      for (int i = 0; i < std::min(order + 1, 3); ++i) {
        EXPECT_PRED2(near, e.value[i], e1.value[i]) << order << i;
        EXPECT_PRED2(near, e.rate[i] * size, e1.rate[i]) << order << i;
      }
    }
  }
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

// A search runs the problem once for every set it tries; a later stage of a plain run goes on
// from where the last one ended, but each pass of a search through time starts again.
TEST(TimeRun, EachPassOfASearchStartsFromTheInitialValues) {
  for (const bool search : {false, true}) {
    TimeProblem decay{
        "variables u global variables g definitions result = g "
        "initial values g = 1 u = 0 equations u: u = 0 g: dt(g) = -g",
        1, 2};
    decay.problem.controls.stages = 268435455;
    decay.problem.optimization.requested = search;
    decay.run();
    decay.problem.stage = 2;
    decay.run();
    EXPECT_TRUE(decay.finished);
    EXPECT_NEAR(decay.report("RESULT"), std::exp(search ? -1.0 : -2.0), 2e-3) << search;
  }
}

// One Newton iteration a step (PREFER_SPEED) leaves the answer of a nonlinear decay depending on
// where the step starts: from a prediction with EXTRAPOLATE, from the last values without it or
// with EXPLICIT steps.
TEST(TimeRun, ExplicitStepsStartFromTheLastValues) {
  const auto result = [](bool extrapolate, bool explicit_steps) {
    TimeProblem decay{
        "variables u global variables g definitions result = g "
        "initial values g = 1 u = 0 equations u: u = 0 g: dt(g) = -g^2",
        1, 2};
    Controls& controls = decay.problem.controls;
    controls.fixdt = true;
    controls.deltat = 0.05;
    controls.extrapolate = extrapolate;
    controls.explicit_steps = explicit_steps;
    decay.run();
    EXPECT_TRUE(decay.finished);
    return decay.report("RESULT");
  };
  // g(1) = 1/2; a single iteration from the last values is first order in the step.
  EXPECT_NEAR(result(true, false), 0.5, 2e-3);
  EXPECT_GT(std::abs(result(true, false) - result(false, false)), 1e-4);
  EXPECT_DOUBLE_EQ(result(true, true), result(false, true));
  EXPECT_DOUBLE_EQ(result(false, true), result(false, false));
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

TEST(TimeRun, HeatEquationShowsTheOrderOfTheMethod) {
  const double exact = std::exp(-pi * pi * 0.1);
  for (int torder : {1, 2}) {
    std::vector<double> errors;
    for (double dt : {0.005, 0.0025}) {
      TimeProblem heat{kHeat, 0.1, 8};
      heat.problem.controls.fixdt = true;
      heat.problem.controls.deltat = dt;
      heat.problem.controls.torder = torder;
      heat.hold(1, "ZERO", false);
      heat.run();
      errors.push_back(std::abs(heat.report("MIDDLE") / exact - 1));
    }
    const double order = std::log2(errors[0] / errors[1]);
    EXPECT_NEAR(order, torder, 0.15) << errors[0] << " " << errors[1];
  }
}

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

TEST(TimeRun, KeptRulePointsGiveTheErrorEstimateOfPlacedOnes) {
  // The estimate keeps what placing the cells gives while the mesh stays; a moving mesh places
  // its cells at every estimate. Both must give the same bits, whatever the basis.
  for (int order : {1, 2, 3}) {
    SCOPED_TRACE(order);
    TimeProblem heat{kHeat, 0.02, 8};
    heat.problem.order_in_force = order;
    heat.problem.controls.fixdt = true;
    heat.problem.controls.deltat = 0.005;
    heat.hold(1, "ZERO", false);
    heat.run();
    ASSERT_TRUE(heat.finished);
    const auto estimate = [&](timsolve::TimeRun& run) {
      const double allowed = run.check_dt();
      return std::array{allowed, heat.problem.rms_terror, heat.problem.max_terror,
                        heat.problem.variables[1].time_error, double(run.max_error.entity)};
    };
    const auto placed = [&] {
      heat.problem.controls.moving = true;
      timsolve::TimeRun run{heat.problem, heat};
      const auto figures = estimate(run);
      heat.problem.controls.moving = false;
      return figures;
    };
    const auto before = placed();
    EXPECT_GT(before[1], 0);
    timsolve::TimeRun run{heat.problem, heat};
    run.check_dt();  // places the cells, and keeps their points where the mesh allows
    EXPECT_EQ(estimate(run), before);

    // A regrid between two estimates of one run has the cells placed again.
    CompMesh& mesh = heat.problem.mesh;
    resize_zeroed(mesh.cells(), mesh.MEASURE);
    for (int cell = 1; cell <= mesh.cells(); cell += 3) mesh.MEASURE[cell] = 1;
    ASSERT_GT(CompRefine::refine(mesh, 1000, false, 0.5, 0), 0);
    const auto refined = placed();
    EXPECT_NE(refined[1], before[1]);
    EXPECT_EQ(estimate(run), refined);
  }
}

TEST(TimeRun, ARangeFarBeyondTheSteadyStateEndsInAFewSteps) {
  // Once the field is steady, or has decayed to rounding, the steps grow by a quarter a cycle. At
  // steps of 1e103 the error estimate overflowed: each step was retried ten times smaller, and the
  // run crept on for ever, or fell below the halt threshold.
  const struct {
    std::string text;
    double middle;
    int most_steps;
  } cases[] = {
      {R"(variables u(threshold = 0.01) definitions zero = 0 middle = val(u, 0.5, 0.5)
          equations u: del2(u) + 1 = dt(u))",
       0.0736713, 200},
      // A first step shortened to land on an early plot time is the one that the halt threshold
      // is a share of: a share of 1e-4 of the range halted the run before its first step.
      {kHeat + " time 0 to 1e299 plots for t = 0.01 summary report(u)", 0, 4000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TimeProblem run{c.text, 1e299};
    run.hold(1, "ZERO", true);
    run.run();
    EXPECT_TRUE(run.finished);
    EXPECT_FALSE(run.job.failed());
    EXPECT_NEAR(run.problem.current_time() / 1e299, 1, 1e-9);
    EXPECT_NEAR(run.report("MIDDLE"), c.middle, 2e-3);
    EXPECT_LE(run.problem.cycle, c.most_steps);
  }
}

// The clause is named by the variable that the script declares: a COMPLEX one takes it whole.
TEST(TimeRun, AFieldThatStartsAtZeroIsAskedForAThresholdByName) {
  const std::pair<std::string, std::string> cases[] = {
      {"variables u definitions zero = 0 equations u: del2(u) + 1 = dt(u)", "U"},
      {"variables a = complex(ar, ai) definitions zero = 0\n"
       "equations a: del2(a) + complex(1, 1) = dt(a)",
       "A"}};
  for (const auto& [script, name] : cases) {
    TimeProblem run{script, 1};
    for (int v = 1; v <= run.problem.nvars; ++v) run.hold(v, "ZERO", true);
    const testing_support::CapturedLog quiet;
    const RTException error = testing_support::raised_by([&] { run.run(); });
    EXPECT_EQ(error.message,
              "Variable has unknown range\nProvide a Threshold clause ()\nto quantify error "
              "estimates.\nGive " +
                  name + " a THRESHOLD where it is declared, the smallest size of it that " +
                  "matters: " + name + "(THRESHOLD = 0.01), say.")
        << script;
    ASSERT_TRUE(error.location);
    EXPECT_EQ(error.location->start_line, 1);
  }
}

// A start that overflows or is undefined is refused at its formula, before the first step, not
// many steps later in the message on a time step that falls without end.
TEST(TimeRun, AStartThatIsNotFiniteIsRefusedAtItsFormula) {
  const std::pair<std::string, std::string> cases[] = {
      {"initial values u = 1e200*(1 + x)*1e200", "infinite"},
      {"initial values u = sin(1e200*(1 + x)*1e200)", "undefined"}};
  for (const auto& [start, kind] : cases) {
    TimeProblem run{"variables u(threshold = 1) definitions zero = 0\n" + start +
                        "\nequations u: del2(u) = dt(u)",
                    1};
    run.hold(1, "ZERO", true);
    const testing_support::CapturedLog quiet;
    const RTException error = testing_support::raised_by([&] { run.run(); });
    EXPECT_TRUE(error.message.starts_with("The starting value of U is " + kind + " at ("))
        << error.message;
    ASSERT_TRUE(error.location) << start;
    EXPECT_EQ(error.location->start_line, 2) << start;
  }
}

TEST(StepControl, AFieldDecayedToNoiseIsMeasuredAgainstTheSizeItHad) {
  // Four levels of a field that the solves leave at a few 1e-15 from step to step. While its range
  // was just above the measure's least one, that noise read as a time error of a tenth of it.
  const struct {
    double mean;
    bool grows;
  } cases[] = {{3e-15, true}, {3e-13, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mean);
    TimeProblem decayed{kHeat, 1};
    decayed.start();
    timsolve::TimeRun run{decayed.problem, decayed};
    run.size_time();
    for (int level = Level::current; level <= Level::oldest; ++level) {
      DVector& values = run.level(level).values[1];
      for (int k = 1; k <= values.size(); ++k) values[k] = 3e-15 * std::sin(1.7 * k + level);
    }
    decayed.problem.time_levels = {0, 1, 2, 3};
    decayed.problem.dt = 1;
    Variable& u = decayed.problem.variables[1];
    u.mean = c.mean;
    u.scale = 1e-14;
    u.known_scale = 1;
    const double allowed = run.check_dt();
    EXPECT_EQ(allowed > 1.25, c.grows) << allowed;
  }
}

/// Records when plots are drawn and steps end.
struct ScheduledProblem : TimeProblem {
  using TimeProblem::TimeProblem;
  void show_plots(const NVector& plots, bool monitors) override {
    if (!plots.empty() && !monitors) plot_times.push_back(problem.current_time());
  }
  void history_point() override { step_ends.push_back(problem.current_time()); }

  std::vector<double> plot_times, step_ends;
};

bool has_time(const std::vector<double>& times, double t) {
  return std::any_of(times.begin(), times.end(),
                     [t](double x) { return std::abs(x - t) <= 1e-12 * std::max(t, 1.0); });
}

TEST(TimeSchedule, StepsLandOnPlotAndCriticalTimes) {
  ScheduledProblem heat{
      kHeat +
          " time 0 to 0.5 critical 0.2 plots for t = 0.3, 1e-5, 1e-4 summary report(u) "
          "history(middle)",
      0.5};
  heat.hold(1, "ZERO", false);
  heat.run();
  EXPECT_TRUE(heat.finished);
  ASSERT_EQ(heat.plot_times.size(), 3u);
  for (int i = 0; i < 3; ++i)
    EXPECT_NEAR(heat.plot_times[i], (std::array{1e-5, 1e-4, 0.3})[i], 1e-12) << i;
  for (double t : {1e-5, 1e-4, 0.2, 0.3, 0.5}) EXPECT_TRUE(has_time(heat.step_ends, t)) << t;
  EXPECT_DOUBLE_EQ(heat.step_ends.back(), heat.problem.current_time());
  EXPECT_NEAR(heat.problem.current_time(), 0.5, 1e-12);
}

// The start-up compares two first-order steps of k with one second-order step over both; when
// that difference is above TERRLIM but allows at least half of k, the start-up stands and the
// first cycle takes k sqrt(TERRLIM / difference).
TEST(TimeSchedule, TheStartUpErrorShortensTheFirstCycle) {
  const double k = 0.01;
  // g' = -g from 1: the two backward Euler steps, and the second-order step from 0 and k.
  const double g1 = 1 / (1 + k), first_order = g1 * g1;
  const double second_order = (2 * g1 - 0.5) / (1.5 + k);
  // The difference, against the size of g at the level before the second-order step.
  const double difference = std::abs(first_order - second_order) / g1;
  for (const double share : {0.5, 2.0}) {
    const double terrlim = share * difference;
    ScheduledProblem decay{
        "variables u global variables g definitions terrlim = " + format_text("%.17g", terrlim) +
            " initial values g = 1 u = 0 equations u: u = 0 g: dt(g) = -g "
            "time 0 to 1 histories history(g)",
        1, 2};
    decay.problem.controls.deltat = k;
    decay.run();
    EXPECT_TRUE(decay.finished);
    const auto& ends = decay.step_ends;
    ASSERT_GE(ends.size(), 3u);
    EXPECT_NEAR(ends[1], 2 * k, 1e-12) << share;
    const double expected = k * std::min(1.0, std::sqrt(share));
    EXPECT_NEAR(ends[2] - ends[1], expected, 0.01 * expected) << share;
  }
}

// The first cycle goes at most half the way to the next plot time from the middle of the
// start-up. Measured from its end, a plot time just after it cut the step to a sliver, from which
// the steps grew back a quarter at a time.
TEST(TimeSchedule, APlotTimeJustAfterTheStartUpIsLandedOnAtOnce) {
  const double k = 0.01, plot = 2 * k + 1e-4;
  ScheduledProblem decay{
      "variables u global variables g definitions terrlim = 0.1 "
      "initial values g = 1 u = 0 equations u: u = 0 g: dt(g) = -g "
      "time 0 to 1 plots for t = " +
          format_text("%.17g", plot) + " summary report(g) histories history(g)",
      1, 2};
  decay.problem.controls.deltat = k;
  decay.run();
  EXPECT_TRUE(decay.finished);
  const auto& ends = decay.step_ends;
  ASSERT_GE(ends.size(), 4u);
  EXPECT_NEAR(ends[1], 2 * k, 1e-12);
  EXPECT_NEAR(ends[2], plot, 1e-12);
  EXPECT_NEAR(ends[3] - ends[2], 0.5 * (plot - k), 1e-9);
  ASSERT_EQ(decay.plot_times.size(), 1u);
  EXPECT_NEAR(decay.plot_times[0], plot, 1e-12);
}

// A start-up that ends on a plot time has drawn it: the first cycle is limited by the plot time
// after it, not by the one just drawn, which would halve its step.
TEST(TimeSchedule, APlotTimeThatTheStartUpEndsOnDoesNotShortenTheFirstCycle) {
  const double k = 0.01;
  ScheduledProblem decay{
      "variables u global variables g definitions terrlim = 0.1 "
      "initial values g = 1 u = 0 equations u: u = 0 g: dt(g) = -g "
      "time 0 to 1 plots for t = 0.02, 0.05 summary report(g) histories history(g)",
      1, 2};
  decay.problem.controls.deltat = k;
  decay.run();
  EXPECT_TRUE(decay.finished);
  const auto& ends = decay.step_ends;
  ASSERT_GE(ends.size(), 3u);
  EXPECT_NEAR(ends[1], 2 * k, 1e-12);
  EXPECT_NEAR(ends[2] - ends[1], k, 1e-12);
  ASSERT_EQ(decay.plot_times.size(), 2u);
  EXPECT_NEAR(decay.plot_times[0], 2 * k, 1e-12);
  EXPECT_NEAR(decay.plot_times[1], 0.05, 1e-12);
}

// A first step far beyond the range must not make the later plot times count as reached at the
// start, where they would show the initial values.
TEST(TimeSchedule, AnOversizedFirstStepStillDrawsEachPlotAtItsTime) {
  ScheduledProblem heat{kHeat + " time 0 to 0.1 plots for t = 0.05, 0.1 summary report(u)", 0.1};
  heat.problem.controls.deltat = 10;
  heat.hold(1, "ZERO", false);
  heat.run();
  EXPECT_TRUE(heat.finished);
  ASSERT_EQ(heat.plot_times.size(), 2u);
  EXPECT_NEAR(heat.plot_times[0], 0.05, 1e-12);
  EXPECT_NEAR(heat.plot_times[1], 0.1, 1e-12);
}

// A search draws its plots once, for the best set, after its last pass; its monitors still show
// how each pass goes.
TEST(TimeSchedule, ASearchDrawsNoPlotsWhileItRuns) {
  struct Exported : ScheduledProblem {
    using ScheduledProblem::ScheduledProblem;
    void show_plots(const NVector& plots, bool monitors) override {
      ScheduledProblem::show_plots(plots, monitors);
      if (monitors && !plots.empty()) ++monitors_drawn;
    }
    void do_exports(const NVector&) override { ++exports_written; }
    int monitors_drawn = 0, exports_written = 0;
  };
  for (const bool search : {false, true}) {
    Exported heat{kHeat +
                      " time 0 to 0.2 monitors for t = 0.1 contour(u) "
                      "plots for t = 0.1, 0.2 summary report(u)",
                  0.2};
    heat.problem.optimization.requested = search;
    heat.hold(1, "ZERO", false);
    heat.run();
    EXPECT_TRUE(heat.finished) << search;
    EXPECT_EQ(heat.plot_times.size(), search ? 0u : 2u) << search;
    EXPECT_EQ(heat.exports_written, search ? 0 : 2) << search;
    EXPECT_GE(heat.monitors_drawn, 1) << search;
  }
}

TEST(TimeSchedule, AStopRequestEndsTheCycles) {
  struct Stopped : ScheduledProblem {
    using ScheduledProblem::ScheduledProblem;
    void history_point() override {
      ScheduledProblem::history_point();
      if (problem.current_time() > 0.05) problem.job.raise_stop_level(stop_grids);
    }
  } heat{kHeat + " time 0 to 0.1 plots for t = 0.1 history(middle)", 0.1};
  heat.hold(1, "ZERO", false);
  heat.run();
  EXPECT_FALSE(heat.finished);
  EXPECT_LT(heat.problem.current_time(), 0.08);
}

TEST(TimeSchedule, FixedStepsEndAtTheEndTime) {
  for (const auto& [dt, end] : {std::pair{0.5, 1.0}, {0.3, 1.0}, {0.25, 0.6}}) {
    TimeProblem decay{
        "variables u global variables g initial values g = 1 u = 0 "
        "equations u: u = 0 g: dt(g) = -g",
        end, 2};
    decay.problem.controls.fixdt = true;
    decay.problem.controls.deltat = dt;
    decay.run();
    EXPECT_NEAR(decay.problem.current_time(), end, 1e-12) << dt;
  }
}

TEST(TimeSchedule, TimeIntegralsAndExtremesFollowEveryStep) {
  TimeProblem decay{
      "variables u global variables g definitions ti = time_integral(t) "
      "tg = time_integral(integral(g)) top = timemax(-1 - t) initial values g = 1 u = 0 "
      "equations u: u = 0 g: dt(g) = -g",
      1, 2};
  decay.run();
  EXPECT_NEAR(decay.report("TI"), 0.5, 1e-12);
  EXPECT_NEAR(decay.report("TG"), 1 - std::exp(-1.0), 1e-3);
  EXPECT_DOUBLE_EQ(decay.report("TOP"), -1);
}

TEST(TimeSchedule, AHaltConditionEndsTheRun) {
  TimeProblem decay{
      "variables u global variables g definitions result = g "
      "initial values g = 1 u = 0 equations u: u = 0 g: dt(g) = -g "
      "time 0 to 2 halt g < 0.5",
      2, 2};
  decay.run();
  EXPECT_TRUE(decay.finished);
  EXPECT_LT(decay.report("RESULT"), 0.5);
  EXPECT_LT(decay.problem.current_time(), 1);

  // A step below the HALT step ends the run with an error.
  TimeProblem small{
      "variables u global variables g initial values g = 1 u = 0 "
      "equations u: u = 0 g: dt(g) = -g time 0 to 2 halt = 0.5",
      2, 2};
  const RTException fault = testing_support::raised_by([&] { small.run(); });
  EXPECT_NE(fault.message.find("Timestep has fallen below halt threshhold!"), std::string::npos)
      << fault.message;
}

// A solution that runs away in a finite time (u = 1/(1 - t)) halts the run with every line of
// its message whole: the causes, where the solution was largest, and the end of the text, which
// a message cut at its greatest length would lose.
TEST(TimeSchedule, ARunawayIsToldWithTheWholeMessage) {
  TimeProblem runaway{
      "variables temperature_rise(threshold = 0.1) initial values temperature_rise = 1 "
      "equations temperature_rise: dt(temperature_rise) = temperature_rise^2 time 0 to 2",
      2, 2};
  const testing_support::CapturedLog quiet;
  const RTException fault = testing_support::raised_by([&] { runaway.run(); });
  const std::string& said = fault.message;
  for (const char* piece :
       {"Timestep has fallen below halt threshhold!", "a NATURAL or CONTACT condition of the wrong",
        "(Help|Boundary conditions|The sign of NATURAL)",
        "a solution that grows without bound in a finite time.",
        "TEMPERATURE_RISE is largest near"})
    EXPECT_NE(said.find(piece), std::string::npos) << piece << "\n" << said;
  EXPECT_TRUE(said.ends_with("\nRun Halted.")) << said;
}

// Steps that have stalled halt the run with the whole message, however long the times and the
// variable's name: the cause, the cure, where the solution was largest, and the end of the text.
TEST(TimeSchedule, StalledStepsAreToldWithTheWholeMessage) {
  TimeProblem decay{
      "variables concentration_of_the_activator initial values concentration_of_the_activator = "
      "1 equations concentration_of_the_activator: dt(concentration_of_the_activator) = "
      "-concentration_of_the_activator time 0 to 0.1",
      0.1, 2};
  const testing_support::CapturedLog quiet;
  decay.run();
  ASSERT_TRUE(decay.finished);
  timsolve::TimeRun run{decay.problem, decay};
  // The window's last step, after one in which the steps crawled and changed nothing, with
  // times that take the most digits their formats give.
  decay.problem.controls.starttime = 0;
  auto& sets = decay.problem.solution_sets;
  sets[Level::current].values = sets[Level::previous].values;
  run.crawl_watched = true;
  run.crawl_change = 0;
  run.crawl_steps = 9999;
  run.crawl_start = -1.234567891e+299;
  run.t(2) = run.t(3) = -1.234567892e+299;
  const RTException fault = testing_support::raised_by([&] { run.check_progress(); });
  const std::string& said = fault.message;
  for (const char* piece :
       {"The time steps have stalled: the last 10000 steps took the run\nfrom t = "
        "-1.234567891e+299 only to t = -1.234567892e+299.",
        "sqrt(max(u, 0)) stops such a rate at u = 0.", "SELECT FIXDT = d.",
        "\nAt t = -1.2345679e+299 CONCENTRATION_OF_THE_ACTIVATOR is largest near ("})
    EXPECT_NE(said.find(piece), std::string::npos) << piece << "\n" << said;
  EXPECT_TRUE(said.ends_with(".\nRun Halted.")) << said;
}

TEST(TimeSchedule, AFailedSolveIsRetriedWithASmallerStep) {
  // With a first step of 1 the system of g' = g is singular.
  TimeProblem growth{
      "variables u global variables g definitions result = g terrlim = 1e-4 "
      "initial values g = 1 u = 0 equations u: u = 0 g: dt(g) = g",
      4, 2};
  const testing_support::ScratchFolder folder;
  const std::string log = folder / "log.txt";
  growth.job.log.open(log);
  growth.problem.controls.deltat = 1;
  growth.run();
  EXPECT_TRUE(growth.finished);
  EXPECT_NEAR(growth.report("RESULT") / std::exp(4.0), 1, 0.01);
  growth.job.log.close();
  const std::string text = testing_support::read_file(log);
  EXPECT_NE(text.find("STEP FAILED. RETRY"), std::string::npos) << text;

  // A fixed step cannot be retried.
  TimeProblem fixed{
      "variables u global variables g initial values g = 1 u = 0 "
      "equations u: u = 0 g: dt(g) = g",
      4, 2};
  fixed.problem.controls.deltat = 1;
  fixed.problem.controls.fixdt = true;
  const RTException fault = testing_support::raised_by([&] { fixed.run(); });
  EXPECT_NE(fault.message.find("Solver Failed to Converge!"), std::string::npos) << fault.message;
}

}  // namespace
}  // namespace quorvex
