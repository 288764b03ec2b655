#include <cmath>
#include <numbers>

#include "tests/engine/solve/square_problem.h"

namespace quorvex {
namespace {

TEST(Fits, GiveKnownValues) {
  const struct {
    std::string expression;
    double expected, tolerance = 1e-12;
  } cases[] = {
      {"integral(x*y)", 0.25},
      {"integral(x, 'east') + integral(1, 'All')", 0.375 + 1},
      {"bintegral(1)", 4},
      {"bintegral(y, 'wall')", 0.5},
      {"bintegral(1, 2)", 3},
      {"bintegral(normal(vector(1, 0)), 'wall', 'east')", -1},
      {"sum(i, 1, 3, integral(x^i))", 1.0 / 2 + 1.0 / 3 + 1.0 / 4},
      {"moment(1) + moment(2)", 1.0 / 2 + 1.0 / 3},
      {"globalmax(x - y) + globalmax_x(x - y) + globalmin(x, 'east')", 2.5},
      {"val(cubic, 0.3, 1)", 0.027 - 0.3},
      {"val(fit(cubic), 0.3, 0.7)", 0.027 - 0.147, 1e-5},
      {"val(dx(fit(fit(cubic) + 1)), 0.3, 0.7)", 0.27 - 0.49, 1e-4},
      {"val(fit(cos(pi*x), 0.1), 0, 0.5)", 1 / (1 + 0.04 * std::pow(std::numbers::pi, 2)), 1e-3},
      {"val(save(cubic), 0.3, 0.7)", 0.027 - 0.147},
      {"val(lump(x), 0.2, 0.01)", 1.0 / 6},
      {"val(xboundary('wall'), 0.1, 0.3) + xboundary('wall', 2)", 0.5},
      {"val(u, 0.3, 0.7) + integral(v)", 0.027 - 0.147 + 2 * (0.25 - 1.0 / 6)},
  };
  for (const auto& [expression, expected, tolerance] : cases) {
    SquareProblem run{
        "variables v u definitions cubic = x^3 - x*y^2 moment(n) = integral(x^n) f = " +
        expression + " initial values v = 2*u u = cubic equations u: u = 0 v: v = 0"};
    EXPECT_NEAR(run.start().report("F"), expected, tolerance) << expression;
  }
}

/// Every record found anew, on the pool when one is given, with the job's generator seeded alike
/// each time; returns F.
double validate_all(SquareProblem& run, ServiceThreadVector* pool) {
  FitNumbers all;
  for (const FitRecord& record : run.problem.formulas.fits) all.push_back(record.number);
  run.problem.job.pool = pool;
  run.problem.job.random.seed(7);
  fit::invalidate_fits(run.problem.formulas.fits, RhsClass::Constex);
  const EvaluatorLease state{source_of(run.problem), run.problem.mesh, &run.problem.solution(),
                             0.0};
  fit::validate_fits(run.problem, all, *state);
  run.problem.job.pool = nullptr;
  return run.report("F");
}

TEST(Fits, AnIntegralSharedAmongThreadsHasTheBitsOfOne) {
  // 3,200 cells, enough for the pool; sums like these differ in their last bits when regrouped.
  SquareProblem run{R"(variables u definitions
      f = integral(exp(3*x)*sin(7*y) + 1e8*x*y^2) + integral(u*dx(u), 'east') - integral(1e8*x*y^2)
      initial values u = x^2*cos(y) equations u: u = 0)",
                    40};
  run.start();
  const double alone = validate_all(run, nullptr);
  // exp(3x) sin(7y) and x^2 cos y times 2x cos y over their squares.
  const double exact = (std::exp(3.0) - 1) / 3 * (1 - std::cos(7.0)) / 7 +
                       (1 - 0.0625) / 2 * (0.5 + std::sin(2.0) / 4);
  EXPECT_NEAR(alone, exact, 1e-3);
  for (int workers : {2, 3, 8}) {
    ServiceThreadVector pool{workers};
    EXPECT_EQ(validate_all(run, &pool), alone) << workers << " workers";
  }
}

TEST(Fits, RecordsThatDrawRandomNumbersGiveOnAPoolWhatOneThreadGives) {
  // The job's generator seeded alike: draws taken in the order that threads happen to run differ.
  SquareProblem run{R"(variables u definitions
      f = integral(random(1)*x) + integral(lump(random(1))*y) equations u: u = 0)",
                    40};
  run.start();
  const double alone = validate_all(run, nullptr);
  EXPECT_NEAR(alone, 0.5, 0.02);  // the draws' mean times the integrals of x and y
  for (int workers : {2, 8}) {
    ServiceThreadVector pool{workers};
    EXPECT_EQ(validate_all(run, &pool), alone) << workers << " workers";
  }
}

TEST(Fits, APointOutsideTheDomainIsAnError) {
  SquareProblem run{"definitions f = val(x, 1.5, 0.5)"};
  try {
    run.start().report("F");
    FAIL();
  } catch (const RTException& fault) {
    EXPECT_EQ(fault.message, "Evaluation point(1.5,0.5,0) is outside domain");
  }
}

TEST(Fits, FollowTheSolutionThroughTime) {
  SquareProblem run{R"(variables u(threshold = 1) definitions
      area = time_integral(integral(t)) peak = timemax(-1 - (t - 0.5)^2) when = timemax_t(-1 - (t - 0.5)^2)
      rate = dt(integral(t*u)) initial values u = 2 dt(u) = 6*x equations dt(u) = 0 time 0 to 1)"};
  run.start();
  for (double t = 0; t <= 1; t += 0.25) {
    run.problem.set_current_time(t);
    fit::solution_changed(run.problem);
    const EvaluatorLease state{source_of(run.problem)};
    fit::time_integrals(run.problem, *state, std::max(t - 0.25, 0.0));
    fit::sample_time_extremes(run.problem, *state);
  }
  EXPECT_NEAR(run.report("AREA"), 0.5, 1e-12);
  EXPECT_EQ(run.report("PEAK"), -1);
  EXPECT_EQ(run.report("WHEN"), 0.5);
  EXPECT_NEAR(run.report("RATE"), 2 + 3, 1e-12);
}

TEST(InitialValues, TakeTheBoundaryValuesAndKeepThemWhenSmoothed) {
  for (const bool smooth : {false, true}) {
    SquareProblem run{R"(variables u definitions five = 5 wall = val(u, 0, 0.4)
        peak = val(u, 0.5, 0.5) initial values u = 5 + sin(pi*x)^8 + ustep(x - 0.999)
        equations dt(u) = del2(u) time 0 to 1)",
                      8};
    run.problem.controls.smoothinit = smooth;
    run.problem.controls.smoothinit_value = 0.1;
    run.hold(1, "FIVE", false).start();
    EXPECT_NEAR(run.report("WALL"), 5, 1e-5);
    EXPECT_EQ(run.report("PEAK") < 5.8, smooth);
    EXPECT_GT(run.report("PEAK"), 5.2);
  }
}

TEST(InitialValues, ASharpOneRefinesTheMeshOfATimeDependentProblem) {
  SquareProblem run{R"(variables u definitions total = integral(u)
      initial values u = exp(-400*(x - 0.4)^2) equations dt(u) = del2(u) time 0 to 1)"};
  run.problem.controls.regrid_in_force = true;
  EXPECT_GT(run.start().refinements, 0);
  EXPECT_NEAR(run.report("TOTAL"), std::sqrt(std::numbers::pi) / 20, 1e-4);
}

}  // namespace
}  // namespace quorvex
