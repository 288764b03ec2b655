#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>

#include "baselib/runtime/worker_pool.h"
#include "engine/exchange/exports.h"
#include "engine/meshgen/step/mesh_step.h"
#include "engine/plot/plot_driver.h"
#include "tests/engine/solve/square_problem.h"
#include "tests/support/scratch_folder.h"

namespace quorvex {
namespace {

struct PlottedRun : SquareProblem {
  using SquareProblem::SquareProblem;
};

/// The steps that the progress gauge was last given and those it has moved by since, from any
/// thread.
struct Gauge : JobView {
  std::atomic<int> total = 0, steps = 0;
  void start_progress(Text, int count, bool) override {
    total = count;
    steps = 0;
  }
  void increment_progress(int by) override { steps += by; }
};

constexpr const char* kPlots = R"(
      contour(u) painted
      contour(u) zoom(0, 0, 0.5, 0.5)
      vector(-dx(u), -dy(u))
      surface(u)
      elevation(u, dx(u)) from (0.1, 0.1) to (0.9, 0.7)
      grid(x + 0.1*u, y))";

/// The display lists of every plot of the problem after one showing, as the plot file holds
/// them, with the grids built on as many workers.
std::string shown_lists(PDEData& problem, int workers, const std::string& file) {
  std::unique_ptr<ServiceThreadVector> pool;
  if (workers > 1) {
    pool = std::make_unique<ServiceThreadVector>(workers);
    problem.job.pool = pool.get();
    problem.job.worker_count = workers;
  }
  problem.start_stamp = "fixed";
  problem.assign_panes(false, false);
  EngineExports exports;
  PlotDriver driver{problem, exports, make_plot_kinds(problem)};
  driver.bind_plots();
  driver.show_plots(problem.plot_list);
  problem.job.pool = nullptr;

  bfilio stream;
  EXPECT_TRUE(stream.openput(1 << 16, file));
  for (int n : problem.plot_list) driver.work(n).drawing.writeplot(stream, 1);
  stream.closeput();
  return testing_support::read_file(file);
}

/// The display lists of every plot after one showing, as the plot file holds them, with the job's
/// generator seeded alike.
std::string pictures(int workers, const std::string& file, Gauge& gauge,
                     const std::string& plots = kPlots) {
  ParsedScript::shown_by = &gauge;
  PlottedRun run{R"(
    variables u
    initial values u = x*x + 2*y*y
    equations u: u = x*x + 2*y*y
    plots)" + plots};
  ParsedScript::shown_by = nullptr;
  EXPECT_EQ(run.problem.plot_list.size(), std::count(plots.begin(), plots.end(), '\n'));
  run.start();
  run.problem.job.random.seed(7);
  return shown_lists(run.problem, workers, file);
}

// The gauge counts each grid built and each plot drawn, whether workers build the grids or not.
TEST(PlotWorkers, GridsBuiltByFourWorkersDrawTheSamePictures) {
  testing_support::ScratchFolder folder;
  Gauge on_one, on_four;
  const std::string one = pictures(1, folder / "one.bin", on_one);
  const std::string four = pictures(4, folder / "four.bin", on_four);
  EXPECT_GT(one.size(), 10000u);
  EXPECT_TRUE(one == four);
  EXPECT_GT(on_one.total, 6) << "the grids are counted beside the plots";
  EXPECT_EQ(on_one.steps, on_one.total);
  EXPECT_EQ(on_four.total, on_one.total);
  EXPECT_EQ(on_four.steps, on_four.total);
}

TEST(PlotWorkers, GridsPlacedAtRandomGetTheSameDrawsOnFourWorkers) {
  // Workers building the grids side by side would take the draws in the order that they run.
  const std::string plots = R"(
      contour(u) zoom(random(0.5), 0, 0.5, 0.5)
      contour(u) zoom(random(0.5), 0.1, 0.5, 0.5)
      contour(u) zoom(random(0.5), 0.2, 0.5, 0.5)
      contour(u) zoom(random(0.5), 0.3, 0.5, 0.5))";
  testing_support::ScratchFolder folder;
  Gauge gauge;
  const std::string one = pictures(1, folder / "one.bin", gauge, plots);
  for (int run = 1; run <= 5; ++run)
    EXPECT_TRUE(pictures(4, folder / "four.bin", gauge, plots) == one) << "run " << run;
}

/// A curved solid meshed as a job meshes it, its values set from the initial values.
struct SolidRun : ParsedScript, SolveHooks {
  explicit SolidRun(const std::string& text) : ParsedScript(text) {
    EXPECT_TRUE(error.empty()) << error;
    control::apply_selects(problem);
    control::order_selection(problem);
    control::sizes(problem);
    problem.select_quadrature();
    problem.order_in_force = problem.geometry_order = 2;
    problem.mesh.set_basis(3, 2, 2);
    build_mesh(problem, TransferredMeshes{}, MeshPictures::none());
    problem.mesh.set_basis(3, 2, 2);
    problem.mesh.mesh_bounds();
    control::ulinks(problem);
    problem.mesh.build_coefficients();
    analyze_eq(problem);
    InitialVal::initial_val(problem, *this, 0);
  }
};

/// The plot file's lists of a cylinder's cut-plane, surface and GRID plots.
std::string solid_pictures(int workers, const std::string& file) {
  SolidRun run{R"(COORDINATES cartesian3
    select regrid = off  ngrid = 2
    variables u
    initial values u = 1 - x^2 - y^2 + z
    equations u: u = 1 - x^2 - y^2 + z
    extrusion z = 0, 1
    boundaries
      region 1 start (1, 0) arc (center = 0, 0) angle = 360
    plots
      contour(u) on z = 0.4 painted
      contour(u) on x + y = 0.2
      vector(-grad(u)) on z = 0.5
      surface(u) on y = 0
      contour(u) on surface 2
      elevation(u) from (-1, 0, 0.5) to (1, 0, 0.5)
      grid(x, y, z + u))"};
  return shown_lists(run.problem, workers, file);
}

TEST(PlotWorkers, CutPlanesOfCurvedCellsBuiltByFourWorkersDrawTheSamePictures) {
  testing_support::ScratchFolder folder;
  const std::string one = solid_pictures(1, folder / "one.bin");
  const std::string four = solid_pictures(4, folder / "four.bin");
  EXPECT_GT(one.size(), 10000u);
  EXPECT_EQ(one.find("EMPTY PLOT DOMAIN"), std::string::npos);
  EXPECT_EQ(one.find("ARITHMETIC ERROR"), std::string::npos);
  EXPECT_TRUE(one == four);
}

}  // namespace
}  // namespace quorvex
