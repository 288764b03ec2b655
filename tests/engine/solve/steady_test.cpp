#include <cmath>

#include "engine/solve/measure.h"
#include "tests/engine/solve/square_problem.h"
#include "tests/support/captured_log.h"

namespace quorvex {
namespace {

/// Counts the steps that a driver shows.
struct StepCounter : SolveHooks {
  void show_monitors() override { ++steps; }
  int steps = -1;  ///< the end of a pass is shown too
};

TEST(Steady, PoissonOnTheSquareWithAnyNumberOfWorkers) {
  ServiceThreadVector workers{3};
  for (ServiceThreadVector* pool : {static_cast<ServiceThreadVector*>(nullptr), &workers}) {
    SquareProblem run{R"(variables u definitions zero = 0 centre = val(u, 0.5, 0.5)
        total = integral(u) outflow = bintegral(normal(grad(u)), 1) equations del2(u) + 1 = 0)",
                      8};
    run.job.pool = pool;
    run.hold(1, "ZERO", true).solve();
    EXPECT_NEAR(run.report("CENTRE"), 0.0736714, 1e-5);
    EXPECT_NEAR(run.report("TOTAL"), 0.0351443, 1e-5);
    EXPECT_NEAR(run.report("OUTFLOW"), -1, 1e-2);
    EXPECT_FALSE(run.job.failed());
  }
}

TEST(Newton, TakesAboutAsManyStepsAtAnyScaleAndSign) {
  for (const std::string scale : {"1", "1e6", "-1e6", "1e-6"}) {
    SquareProblem run{"variables u definitions zero = 0 s = " + scale +
                          " centre = val(u, 0.5, 0.3)/s equations del2(u) + s*exp(u/s) = 0",
                      8};
    run.problem.controls.deadtime = 0;
    StepCounter counter;
    cgsolve::ss_shell(run.hold(1, "ZERO", false).start().problem, counter, run.problem.solve_list);
    EXPECT_NEAR(run.report("CENTRE"), 0.140539, 1e-5) << scale;
    EXPECT_LE(counter.steps, 6) << scale;
    EXPECT_FALSE(run.job.failed());
  }
}

TEST(Newton, AProblemWithoutASolutionFailsTheJob) {
  SquareProblem run{"variables u definitions zero = 0 equations del2(u) + 10*(1 + u + u^2) = 0"};
  run.hold(1, "ZERO", false).solve();
  EXPECT_TRUE(run.job.failed());
}

TEST(Newton, AVariableHeldByTheEquationOfAnotherConvergesAtNewtonsRate) {
  // As a stream function a is held by the equation of its vorticity b, which carries the
  // Laplacian of b alone, and b is defined by the Laplacian of a. The first derivatives of a in
  // the equation of a are no flow: upwinding along them made each Newton step miss by a share.
  for (const std::string terms : {"10*dx(a)*dx(b)", "10*(dy(a)*dx(b) - dx(a)*dy(b))"}) {
    SquareProblem run{
        "variables a b definitions zero = 0 centre = val(a, 0.5, 0.5) "
        "equations a: del2(b) + 1 = " +
            terms + " b: del2(a) + b = 0",
        8};
    run.problem.controls.deadtime = 0;
    StepCounter counter;
    cgsolve::ss_shell(run.hold(1, "ZERO", true).start().problem, counter, run.problem.solve_list);
    EXPECT_LE(counter.steps, 6) << terms;
    EXPECT_FALSE(run.job.failed()) << terms;
  }
}

TEST(Newton, BacktracksWhereFullStepsDiverge) {
  SquareProblem run{R"(variables u global variables g definitions root = g
      initial values g = 5 equations u: u = 1 g: arctan(g - 1) = 0)"};
  EXPECT_NEAR(run.solve().report("ROOT"), 1, 1e-6);
  EXPECT_FALSE(run.job.failed());
}

TEST(Newton, AFieldTakenToZeroFromALargeGuessConverges) {
  // Bratu's u beside a field w whose answer is zero, started a million times larger.
  SquareProblem run{R"(variables u w definitions zero = 0 centre = val(u, 0.5, 0.3)
      residue = val(w, 0.3, 0.6) initial values w = 1e6*x*(1-x)
      equations u: del2(u) + exp(u) = 0 w: del2(w) + 0.01*w*u^2 = 0)",
                    8};
  run.hold(1, "ZERO", false).hold(2, "ZERO", true).solve();
  EXPECT_NEAR(run.report("CENTRE"), 0.140539, 1e-5);
  EXPECT_LT(std::abs(run.report("RESIDUE")), 1e-9);
  EXPECT_FALSE(run.job.failed());
}

TEST(Regrid, AFieldFarBelowItsStartingGuessIsStillMeasured) {
  // The answer w of size 1e-3 needs the same grids whatever guess the solve starts from; u = 1
  // makes the set nonlinear and needs no grid of its own.
  const std::string text = R"(variables u w definitions exact = 1e-3*sin(7*x)*y
      miss = sqrt(integral((w - exact)^2))/1e-3 initial values w = GUESS
      equations u: u*(1 + u^2) = 2 w: del2(w) + 0*u^2 = del2(exact))";
  std::vector<int> refinements;
  for (const std::string guess : {"0", "1e9"}) {
    SCOPED_TRACE(guess);
    std::string script = text;
    script.replace(script.find("GUESS"), 5, guess);
    SquareProblem run{script, 2};
    run.problem.controls.gridlimit = 7;
    run.problem.controls.errlim = run.problem.controls.xerrlim = 1e-3;
    run.problem.controls.regrid_in_force = true;
    run.hold(2, "EXACT", true).solve();
    refinements.push_back(run.refinements);
    EXPECT_LT(run.report("MISS"), 1e-2);
    EXPECT_FALSE(run.job.failed());
  }
  EXPECT_GT(refinements[0], 0);
  EXPECT_EQ(refinements[1], refinements[0]);
}

TEST(Regrid, AFieldSmallByItsUnitsIsMeasuredOnItsOwnSize) {
  // w is an answer with a source of its own, a ten-millionth the size of u, as a displacement in
  // metres is beside a temperature in kelvin. Its accuracy must not depend on its units: it needs
  // the grids that the same field of size 1 needs, and is held as closely.
  const std::string text = R"(variables u w definitions exact = sin(3*x)*y
      wave = SIZE*sin(40*x)*y miss = sqrt(integral((w - wave)^2))/SIZE
      equations u: del2(u) = del2(exact) w: del2(w) = del2(wave))";
  std::vector<int> refinements;
  std::vector<double> misses;
  for (const std::string size : {"1", "1e-7"}) {
    SCOPED_TRACE(size);
    std::string script = text;
    for (std::size_t at; (at = script.find("SIZE")) != std::string::npos;)
      script.replace(at, 4, size);
    SquareProblem run{script, 2};
    run.problem.controls.gridlimit = 6;
    run.problem.controls.errlim = run.problem.controls.xerrlim = 1e-3;
    run.problem.controls.regrid_in_force = true;
    run.hold(1, "EXACT", true).hold(2, "WAVE", true).solve();
    refinements.push_back(run.refinements);
    misses.push_back(run.report("MISS"));
    EXPECT_FALSE(run.job.failed());
  }
  EXPECT_GE(refinements[0], 2);
  EXPECT_EQ(refinements[1], refinements[0]);
  EXPECT_NEAR(misses[1], misses[0], 0.1 * misses[0]);
}

/// Keeps the warnings that a job shows.
struct WarningsShown : JobView {
  void show_warning(Text, Text message) override { warnings.push_back(message); }
  std::vector<std::string> warnings;
};

TEST(Regrid, AMeshWhoseSystemTheSolverFailsOnIsNotRefined) {
  // The problem needs finer grids, but a solver held to a few iterations converges on none: a
  // finer mesh would give it a larger system of the same kind. The run ends failed on the first,
  // and tells why.
  for (const bool nonlinear : {false, true}) {
    SCOPED_TRACE(nonlinear);
    WarningsShown view;
    ParsedScript::shown_by = &view;
    SquareProblem run{
        std::string{"variables u definitions exact = sin(40*x)*y equations "} +
            (nonlinear ? "del2(u) + u^3 = del2(exact) + exact^3" : "del2(u) = del2(exact)"),
        2};
    ParsedScript::shown_by = nullptr;
    run.problem.controls.errlim = run.problem.controls.xerrlim = 1e-3;
    run.problem.controls.regrid_in_force = true;
    run.problem.controls.iterate = 3;
    run.problem.controls.newton = 4;
    run.hold(1, "EXACT", true).solve();
    EXPECT_EQ(run.refinements, 0);
    EXPECT_EQ(run.problem.grid_number, 1);
    EXPECT_TRUE(run.job.failed());
    ASSERT_EQ(view.warnings.size(), 1u);
    EXPECT_TRUE(
        view.warnings[0].starts_with("Solver Failed to Converge!\nThe linear solver failed"))
        << view.warnings[0];
  }
}

TEST(Newton, StepsThatNeverSettleSayThatThereMayBeNoSteadySolution) {
  // Bratu's equation has no solution past a strength of about 6.81, and forty steps wander; a
  // stiff conductivity has one, and only a limit of three steps stops it short of it.
  const struct {
    const char* equation;
    int newton;
    bool hinted;
  } cases[] = {
      {"del2(u) + 7*exp(u) = 0", 0, true},
      {"div((1 + 1e6*u^8)*grad(u)) + 1000 = 0", 3, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.equation);
    WarningsShown view;
    ParsedScript::shown_by = &view;
    SquareProblem run{std::string{"variables u definitions zero = 0 equations "} + c.equation};
    ParsedScript::shown_by = nullptr;
    run.problem.controls.newton = c.newton;
    run.hold(1, "ZERO", true).solve();
    EXPECT_TRUE(run.job.failed());
    ASSERT_EQ(view.warnings.size(), 1u);
    EXPECT_EQ(view.warnings[0],
              c.hinted ? "Solver Failed to Converge!\n" + std::string{cgsolve::kNoSteadySolution}
                       : "Solver Failed to Converge!");
  }
}

// Between the rule points of a cell a pole of the equations is never met, so a solution may pass
// it and still satisfy them. Here u = x passes 0.25 in the square's left half, region 1, where the
// faint sources are infinite. A pole that the fields stay clear of, that depends on the
// coordinates alone, that an alternative takes only where it is positive, or whose numerator
// vanishes with it (a removable one: the quotient keeps its sign) is no fault.
TEST(Steady, ASolutionThatPassesAPoleOfItsEquationsIsNoSuccess) {
  const struct {
    const char* source;
    bool passed;
  } cases[] = {
      {"1e-30/(u - 0.25)", true},
      {"1e-30*(0.25 - u)^(-2)", true},
      {"1e-30/(2*(u - 0.25)^2)", true},
      {"1e-30/(u + 0.5)", false},
      {"1e-30/(x - 0.25)", false},
      {"1e-30*u", false},
      {"1e-30*(u - 0.1)/(u - 0.25)", true},
      {"1e-30*(IF u > 0.3 THEN 1/(u - 0.25) ELSE 1)", false},
      {"1e-30*SWAGE(u - 0.3, 1, 1/(u - 0.25), 0.01)", false},
      {"1e-30*sin(u - 0.25)/(u - 0.25)", false},
      {"1e-30*(u - 0.25)/(u - 0.25)", false},
      {"1e-30*(exp(u - 0.25) - 1)/(u - 0.25)", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    WarningsShown view;
    ParsedScript::shown_by = &view;
    SquareProblem run{std::string{"variables u definitions exact = x equations del2(u) + "} +
                      c.source + " = 0"};
    ParsedScript::shown_by = nullptr;
    run.hold(1, "EXACT", false).solve();
    EXPECT_NEAR(run.problem.solution().values[1].max_abs(), 1, 1e-6);
    EXPECT_EQ(run.job.failed(), c.passed);
    ASSERT_EQ(view.warnings.size(), c.passed ? 1u : 0u);
    if (c.passed)
      EXPECT_TRUE(view.warnings[0].starts_with(
          "The equations divide by an expression that takes both signs in region 1"))
          << view.warnings[0];
  }
}

TEST(Steady, NonlocalTermsAreSolvedFor) {
  // With zero ends, -u'' = s has the mean s/12 and the peak s/8.
  const std::pair<std::string, double> cases[] = {
      {"definitions s = 1 + 3*integral(u) equations", 4.0 / 3},
      {"definitions s = 1 + 6*integral(u, 'east') equations", 4.0 / 3},
      {"definitions s = 1 + 2*globalmax(u) equations", 4.0 / 3},
      {"global variables g definitions s = g equations g: integral(u) = 1", 12},
      {"global variables g definitions s = g equations g: val(u, 0.5, 0.4) = 1", 8},
      {"global variables g definitions s = g equations g: integral(g*u, 1) = 6", 12},
      {"global variables g definitions s = g equations g: bintegral(u, 'wall') = 2", 16}};
  for (auto [text, source] : cases) {
    SCOPED_TRACE(text);
    const bool global = text.starts_with("global");
    text.insert(text.find("equations"),
                global ? "zero = 0 initial values g = 5 u = x*(1-x) " : "zero = 0 ");
    SquareProblem run{"variables u " + text + " u: del2(u) + s = 0"};
    EXPECT_NEAR(run.hold(1, "ZERO", false).solve().report("S"), source, 1e-5 * source);
    EXPECT_FALSE(run.job.failed());
  }
}

TEST(Steady, AConstraintFixesTheLevel) {
  SquareProblem run{R"(variables u definitions corner = val(u, 0, 0)
      equations del2(u) + pi^2*cos(pi*x) = 0 constraints integral(u) = 2)",
                    8};
  EXPECT_NEAR(run.solve().report("CORNER"), 3, 1e-4);
  EXPECT_FALSE(run.job.failed());
}

TEST(Steady, ALevelThatNothingFixesNeedsBalancedSources) {
  // Insulated on every side: a source that does not integrate to zero has no solution, while a
  // balanced one, or a reaction that holds the level, however weak beside the diffusion, has one.
  const std::string fails = "equations del2(u) + 1 + x = 0";
  for (const std::string& equation : {fails, std::string{"equations del2(u) + pi^2*cos(pi*x) = 0"},
                                      std::string{"equations del2(u) - u + 1 = 0"},
                                      std::string{"equations del2(u) - 1e-8*u + 1e-8 = 0"}}) {
    SquareProblem run{
        "variables u definitions drop = val(u, 0, 0.5) - val(u, 1, 0.5) "
        "level = val(u, 0.5, 0.5) " +
            equation,
        8};
    if (equation == fails) {
      const RTException fault = testing_support::raised_by([&] { run.solve(); });
      EXPECT_NE(fault.message.find("Solver Failed to Converge!"), std::string::npos)
          << fault.message;
      continue;
    }
    run.solve();
    EXPECT_FALSE(run.job.failed()) << equation;
    if (equation.find("cos") != std::string::npos)
      EXPECT_NEAR(run.report("DROP"), 2, 1e-3);
    else
      EXPECT_NEAR(run.report("LEVEL"), 1, 1e-4);
  }
}

TEST(Steady, TheRefusalOfAnUnbalancedFreeLevelNamesItsVariable) {
  // A plate pulled at one end and held nowhere along x: u is free and its loads do not balance,
  // while v is held by its own term. The line names u alone, whether the system is linear or not.
  for (const char* v_term : {"- v", "- v - v^3"}) {
    SquareProblem run{std::string{"variables u, v equations u: del2(u) + 1 = 0 v: del2(v) "} +
                          v_term + " + 1 = 0",
                      8};
    const RTException fault = testing_support::raised_by([&] { run.solve(); });
    EXPECT_NE(fault.message.find("A variable that no condition fixes has sources that do not "
                                 "balance.\nNothing fixes the level of U (a VALUE on some "
                                 "boundary would), and its sources and boundary fluxes do not "
                                 "add up to zero."),
              std::string::npos)
        << v_term << fault.message;
    EXPECT_EQ(fault.message.find(" V "), std::string::npos) << fault.message;
  }
}

TEST(Steady, AFreeLevelSharedWithAnotherVariableNeedsBalancedSources) {
  // Insulated on every side. Where nothing fixes psi's constant, the sum of psi's rows, or of the
  // rows of both variables weighted alike, says 0 = the sum of a set of sources; sources that do
  // not add up to 0 there leave no solution, though raising psi moves omega's rows (0.5*psi), or
  // omega's constant moves psi's (k*omega, whose sum weights psi's rows by 1 and omega's by -k).
  for (const char* equations :
       {"psi: del2(omega) + 1 = 0 omega: del2(psi) + omega + 0.5*psi = 0",
        "psi: del2(omega) + 1e-6*omega + 1 = 0 omega: del2(psi) + omega = 0",
        "psi: del2(omega) + 1e-3*omega + 0.5 = 0 omega: del2(psi) + omega = 0"}) {
    SquareProblem run{std::string{"variables psi, omega equations "} + equations, 8};
    const RTException fault = testing_support::raised_by([&] { run.solve(); });
    EXPECT_NE(fault.message.find("no condition fixes has sources that do not balance"),
              std::string::npos)
        << equations << fault.message;
  }
  // Each constant here is held by the other variable's equation, which the sum of a variable's
  // own rows does not take to zero: the means are -1 and 0, whatever the sources add up to.
  SquareProblem run{
      "variables u, v definitions mean_u = integral(u) mean_v = integral(v) "
      "equations u: del2(u) + v + 1 = 0 v: del2(v) - u + cos(pi*x) = 0",
      8};
  run.solve();
  EXPECT_FALSE(run.job.failed());
  EXPECT_NEAR(run.report("MEAN_U"), 0, 1e-6);
  EXPECT_NEAR(run.report("MEAN_V"), -1, 1e-6);
  // A plane strain under a load along x, held at its ends x = 0 and x = 1 in u, in v nowhere. v's
  // own rows add up to 0 = 0, so it solves: the sources of u, which the held rows balance, are
  // not those of a sum of both variables' rows. With no Poisson effect u = x (1 - x) / (4 mu).
  SquareProblem loaded{
      "variables u, v definitions mu = 1 zero = 0 middle = val(u, 0.5, 0.3) "
      "sxx = 2*mu*dx(u) syy = 2*mu*dy(v) sxy = mu*(dy(u) + dx(v)) "
      "equations u: dx(sxx) + dy(sxy) + 1 = 0 v: dx(sxy) + dy(syy) = 0",
      6};
  loaded.hold(1, "ZERO", false).solve();
  EXPECT_FALSE(loaded.job.failed());
  EXPECT_NEAR(loaded.report("MIDDLE"), 1.0 / 16, 1e-9);
}

TEST(Steady, ASolveThatRunsOffAlongAFreeLevelIsNoSuccess) {
  // Balanced sources leave psi's constant free; omega is the source over pi^2 k^2 for a source
  // cos(k pi x). The solver of this indefinite pair wandered off along the free constant on these
  // meshes and reported success with omega at the wall wrong by 5% or by many times its size; a
  // run that succeeds must give the answer.
  const struct {
    const char* source;
    int steps;
    double edge;
  } cases[] = {
      {"cos(pi*x)*cos(pi*y)", 4, 0},
      {"cos(pi*x)*cos(pi*y)", 6, 0},
      {"cos(pi*x)*cos(pi*y)", 8, 0},
      {"cos(pi*x) + 0.3*cos(2*pi*y)", 10, (1 - 0.3 / 4) / (M_PI * M_PI)},
  };
  for (const auto& [source, steps, edge] : cases) {
    SquareProblem run{std::string{"variables psi, omega definitions edge = val(omega, 0, 0.5) "
                                  "equations psi: del2(omega) + "} +
                          source + " = 0 omega: del2(psi) + omega = 0",
                      steps};
    run.solve();
    if (!run.job.failed()) {
      EXPECT_NEAR(run.report("EDGE"), edge, 1e-3) << source << steps;
    }
  }
}

TEST(Steady, ANonlinearLevelThatNothingFixesNeedsBalancedSources) {
  // The same with a conductivity that grows with u: Newton's steps would push the level up
  // without end, or stop where rounding meets the source. A reaction holds the level; so do a
  // term whose slope vanishes at the start, u^2, and sinks that set in only above the start,
  // though none of them holds anything there: the first system cannot move the level to where
  // they balance the source, so the solver must find it.
  const std::string fails = "equations div((1 + u^2)*grad(u)) + 1 = 0";
  // A search that tries a level where the script cannot be evaluated, ln(-0.6), looks on the
  // other side.
  const std::string log_sink =
      "sink = 10*max(0, ln(u) - 1) initial values u = 1 equations del2(u) + 1 - sink = 0";
  // A balanced source leaves the level free: the potential w = u + u^3/3 of the flux falls by 2
  // across the square, whatever the level.
  const struct {
    std::string equation, report;
    double value;
    int steps = 8;
  } solved[] = {
      {"equations div((1 + u^2)*grad(u)) - u + 1 = 0", "LEVEL", 1},
      {"sink = if u > 2 then 10*(u - 2) else 0 equations del2(u) + 1 - sink = 0", "LEVEL", 2.1},
      // Without a search for the level these ended as unbalanced, or not, by the rounding of
      // the first solve: on these meshes they did.
      {"sink = 10*max(0, u - 5) equations del2(u) + 1 - sink = 0", "LEVEL", 5.1, 6},
      {"sink = 10*max(0, u - 5) initial values u = 4*x equations del2(u) + 1 - sink = 0", "LEVEL",
       5.1, 10},
      {"size = abs(level) equations del2(u) + u^2 - 1 = 0", "SIZE", 1},
      {log_sink, "LEVEL", std::exp(1.1)},
      {"left = val(u, 0, 0.5) right = val(u, 1, 0.5) fall = left + left^3/3 - right - right^3/3 "
       "equations div((1 + u^2)*grad(u)) + pi^2*cos(pi*x) = 0",
       "FALL", 2},
      // The same from a steep start, and a balanced source that is not symmetric.
      {"left = val(u, 0, 0.5) right = val(u, 1, 0.5) fall = left + left^3/3 - right - right^3/3 "
       "initial values u = 30*x equations div((1 + u^2)*grad(u)) + pi^2*cos(pi*x) = 0",
       "FALL", 2},
      {"left = val(u, 0, 0.5) right = val(u, 1, 0.5) fall = left + left^3/3 - right - right^3/3 "
       "initial values u = 30*x equations div((1 + u^2)*grad(u)) + exp(x) - exp(1) + 1 = 0",
       "FALL", (std::exp(1.0) - 3) / 2},
  };
  const auto square = [](const std::string& definitions_and_equation) {
    return "variables u definitions level = val(u, 0.5, 0.5) " + definitions_and_equation;
  };
  // From a start that is not level, the first system holds the level, though nothing does. From
  // a steep one, fluxes of both signs dwarf the source, and the steps ran the level off to
  // -1.7e10, where they settled and reported success.
  for (const std::string& start : {std::string{}, std::string{"initial values u = 3 + x "},
                                   std::string{"initial values u = 30*x "},
                                   std::string{"initial values u = 20*sin(6*pi*x) "}}) {
    SquareProblem run{square(start + fails), 8};
    const RTException fault = testing_support::raised_by([&] { run.solve(); });
    EXPECT_NE(fault.message.find("no condition fixes has sources that do not balance"),
              std::string::npos)
        << start << fault.message;
  }
  for (const auto& [equation, report, value, steps] : solved) {
    SquareProblem run{square(equation), steps};
    run.solve();
    EXPECT_FALSE(run.job.failed()) << equation;
    EXPECT_NEAR(run.report(report), value, 2e-3) << equation;
  }
  // The failed trial of a worker on a pool leaves the next residuals to be built as usual. A
  // dropped trial is no error of the run: the process log, which is the console when no user
  // folder can be written, shows nothing of it, whichever thread met it.
  ServiceThreadVector workers{4};
  for (ServiceThreadVector* pool : {static_cast<ServiceThreadVector*>(nullptr), &workers}) {
    const testing_support::CapturedLog captured;
    SquareProblem run{square(log_sink), 8};
    run.job.pool = pool;
    run.solve();
    EXPECT_FALSE(run.job.failed());
    EXPECT_NEAR(run.report("LEVEL"), std::exp(1.1), 2e-3);
    EXPECT_FALSE(captured.log.contains("negative")) << captured.log.text();
  }
}

TEST(Steady, SourcesThatNoLevelBalancesAreRefusedOnEveryMesh) {
  // u^2 + 1 > 0: neither a level nor Newton's steps balance it. With regridding every finer mesh
  // ran its Newton steps again, until the grid limit, and ended as a mere failure to converge.
  // u^2 (x - 1/2) + 1 is positive on every level too, yet a shape with u < 0, larger on the left,
  // balances it: the steps from u = -4 find it (-3.8442 at the centre on an adapted mesh), those
  // from u = 0 do not. The refusal must not say that the sources cannot balance.
  const std::string shaped = "equations del2(u) + u^2*(x - 0.5) + 1 = 0";
  for (const std::string& equation : {std::string{"equations del2(u) + u^2 + 1 = 0"}, shaped})
    for (bool regrid : {false, true}) {
      SquareProblem run{"variables u " + equation};
      run.problem.controls.regrid_in_force = regrid;
      const RTException fault = testing_support::raised_by([&] { run.solve(); });
      EXPECT_NE(fault.message.find("sources that no level balances, and the Newton steps found "
                                   "no shape that balances them"),
                std::string::npos)
          << equation << regrid << fault.message;
      EXPECT_EQ(run.refinements, 0) << equation << regrid;
    }
  SquareProblem near{
      "variables u definitions middle = val(u, 0.5, 0.5) initial values u = -4 " + shaped, 8};
  near.solve();
  EXPECT_FALSE(near.job.failed());
  EXPECT_NEAR(near.report("MIDDLE"), -3.844, 2e-3);
}

TEST(Steady, ADirectSolveThatDriftsAlongAFreeLevelIsNoSuccess) {
  // Insulated on every side, with a balanced source: psi's constant is free, and omega is the
  // source over 2 pi^2, zero at the middle of a side. The dense solve of the singular matrix
  // moved the solution by a share of itself at every step and was taken for an answer, with
  // omega off by a constant that changed with the thread count.
  for (int steps : {8, 12}) {
    SquareProblem run{
        "select direct = on variables psi, omega definitions edge = val(omega, 0, 0.5) "
        "equations psi: del2(omega) + cos(pi*x)*cos(pi*y) = 0 "
        "omega: del2(psi) + omega = 0",
        steps};
    run.solve();
    EXPECT_TRUE(run.job.failed() || std::abs(run.report("EDGE")) < 1e-3)
        << steps << " " << run.report("EDGE");
  }
}

TEST(Steady, IteratedSetsAgreeBeforeTheFinalOneRuns) {
  SquareProblem run{R"(variables u v w definitions result = val(w, 0.3, 0.3)
      equations start_iteration u: u = 1 + v/2 then v: v = u end_iteration finally w: w = u + v)"};
  run.problem.controls.errlim = 1e-6;
  EXPECT_NEAR(run.solve().report("RESULT"), 4, 1e-4);
}

TEST(Regrid, GoesOnUntilTheErrorLimitOrTheGridLimit) {
  const std::string text = R"(variables u definitions exact = sin(7*x)*y
      miss = sqrt(integral((u - exact)^2)) equations del2(u) = del2(exact))";
  const std::string harmonic = R"(variables u definitions exact = sin(3*x)*exp(3*y - 3)
      miss = sqrt(integral((u - exact)^2)) equations del2(u) = 0)";
  for (const auto& [order, script] : {std::pair{1, text}, {1, harmonic}, {2, text}, {3, text}}) {
    SCOPED_TRACE(order);
    std::vector<double> misses;
    for (double errlim : {1e-2, 1e-3}) {
      SquareProblem run{script, 2};
      run.problem.controls.gridlimit = 7;
      run.problem.order_in_force = order;
      run.problem.controls.errlim = run.problem.controls.xerrlim = errlim;
      run.problem.controls.regrid_in_force = true;
      misses.push_back(run.hold(1, "EXACT", true).solve().report("MISS"));
      EXPECT_LE(run.problem.rms_error, errlim);
      EXPECT_LT(misses.back(), 10 * errlim);
    }
    EXPECT_LT(misses[1], misses[0] / 3);
  }
  SquareProblem limited{text, 2};
  limited.problem.controls.errlim = limited.problem.controls.xerrlim = 1e-9;
  limited.problem.controls.regrid_in_force = true;
  limited.problem.controls.gridlimit = 2;
  EXPECT_EQ(limited.hold(1, "EXACT", true).solve().refinements, 1);
  EXPECT_FALSE(limited.job.failed());
}

TEST(Regrid, ClausesRaiseTheMeasureOnlyWhereTheyApply) {
  for (const std::string clause : {"front(x - 0.6, 0.01)", "resolve(exp(-400*(x - 0.6)^2))"}) {
    SquareProblem run{"variables u equations u = 1 " + clause};
    const CompMesh& mesh = run.solve().problem.mesh;
    const double largest = measure::max_measure(mesh);
    EXPECT_GT(std::max(run.problem.front_error, run.problem.resolve_error), 0.002) << clause;
    for (int cell = 1; cell <= mesh.cells(); ++cell)
      EXPECT_LT(mesh.MEASURE[cell], mesh.cell_point(cell).x < 0.25 ? largest / 4 : 1e9) << clause;
  }
  SquareProblem flat{"variables u equations u = 1 resolve(0.3 + 0*x) front(x + 1, 0.01)"};
  EXPECT_LT(measure::max_measure(flat.solve().problem.mesh), 1e-5);
}

}  // namespace
}  // namespace quorvex
