#include <gtest/gtest.h>

#include <atomic>
#include <memory>

#include "baselib/runtime/worker_pool.h"
#include "engine/exchange/exports.h"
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

/// The display lists of every plot after one showing, as the plot file holds them.
std::string pictures(int workers, const std::string& file, Gauge& gauge) {
  ParsedScript::shown_by = &gauge;
  PlottedRun run{R"(
    variables u
    initial values u = x*x + 2*y*y
    equations u: u = x*x + 2*y*y
    plots
      contour(u) painted
      contour(u) zoom(0, 0, 0.5, 0.5)
      vector(-dx(u), -dy(u))
      surface(u)
      elevation(u, dx(u)) from (0.1, 0.1) to (0.9, 0.7)
      grid(x + 0.1*u, y))"};
  ParsedScript::shown_by = nullptr;
  EXPECT_EQ(run.problem.plot_list.size(), 6);
  run.start();
  PDEData& problem = run.problem;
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
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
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

}  // namespace
}  // namespace quorvex
