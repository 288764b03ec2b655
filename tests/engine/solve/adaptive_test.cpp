#include "engine/refine/comp_refine.h"
#include "engine/solve/measure.h"
#include "tests/engine/solve/square_problem.h"

namespace quorvex {
namespace {

/// The square problem with the mesh adapted by the program's own refinement.
struct AdaptedSquare : SquareProblem {
  using SquareProblem::SquareProblem;
  int refine(int cell_limit, bool merge, double split_above, double merge_below) override {
    const int changes =
        CompRefine::refine(problem.mesh, cell_limit, merge, split_above, merge_below);
    refinements += changes > 0;
    return changes;
  }
};

// u = r^(2/3) sin(2a/3) solves Laplace's equation; its gradient is unbounded at the corner.
constexpr const char* kCorner = R"(variables u
    definitions a = atan2(y, x) exact = (x^2 + y^2)^(1/3)*sin(2*a/3)
      misfit = sqrt(integral((u - exact)^2))
    equations del2(u) = 0)";

double corner_misfit(double errlim, int& refinements, int& cells) {
  AdaptedSquare run{kCorner, 2};
  run.problem.controls.errlim = run.problem.controls.xerrlim = errlim;
  run.problem.controls.regrid_in_force = true;
  run.problem.controls.gridlimit = 20;
  run.hold(1, "EXACT", true).solve();
  EXPECT_FALSE(run.job.failed());
  run.problem.mesh.check_mesh("ADAPTED", kCheckAll);
  refinements = run.refinements;
  cells = run.problem.mesh.live_cells();
  return run.report("MISFIT");
}

TEST(Regrid, ATighterLimitLowersTheTrueErrorAtACorner) {
  int coarse_refinements = 0, fine_refinements = 0, coarse_cells = 0, fine_cells = 0;
  const double coarse = corner_misfit(1e-3, coarse_refinements, coarse_cells);
  const double fine = corner_misfit(1e-4, fine_refinements, fine_cells);
  EXPECT_GT(coarse_refinements, 0);
  EXPECT_GT(fine_cells, coarse_cells);
  EXPECT_LT(fine, coarse / 4);
}

TEST(Regrid, RandomNumbersInTheEquationsGiveTheSameErrorsOnAPool) {
  // Estimates by the residual evaluate the source; workers would take its draws in the order that
  // they run.
  SquareProblem run{
      R"(variables u
      definitions zero = 0
      equations del2(u) + random(1) = 0)",
      32, [](PDEData& problem) { problem.controls.error_measure = ErrorMeasure::galerkin; }};
  run.hold(1, "ZERO", true).solve();
  PDEData& problem = run.problem;
  ASSERT_TRUE(problem.formulas.draws_random);
  const auto measured = [&](ServiceThreadVector* pool) {
    problem.job.pool = pool;
    problem.job.random.seed(7);
    measure::measure_ss(problem, problem.solution(), false, problem.solve_list, 1);
    problem.job.pool = nullptr;
    return problem.mesh.MEASURE;
  };
  const DVector alone = measured(nullptr);
  EXPECT_GT(alone.selfdot(), 0);
  ServiceThreadVector pool{4};
  for (int repeat = 1; repeat <= 3; ++repeat)
    EXPECT_TRUE(measured(&pool) == alone) << "run " << repeat;
}

TEST(Regrid, TheInitialValuesOfATimeDependentRunRefineTheMesh) {
  double misfit[2] = {};
  int cells[2] = {};
  for (const bool regrid : {false, true}) {
    AdaptedSquare run{R"(variables u
        definitions peak = exp(-50*((x - 0.5)^2 + (y - 0.5)^2))
          misfit = sqrt(integral((u - peak)^2))
        initial values u = peak
        equations dt(u) = del2(u) time 0 to 1)"};
    run.problem.controls.regrid_in_force = regrid;
    run.problem.controls.xerrlim = 1e-3;
    run.problem.time_dependent = true;
    run.start();
    run.problem.mesh.check_mesh("INITIAL", kCheckAll);
    misfit[regrid] = run.report("MISFIT");
    cells[regrid] = run.problem.mesh.live_cells();
  }
  EXPECT_GT(cells[1], cells[0]);
  EXPECT_LT(misfit[1], misfit[0] / 4);
}

}  // namespace
}  // namespace quorvex
