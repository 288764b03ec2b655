#include "engine/job/pipeline.h"

#include "engine/analysis/analyze.h"
#include "engine/analysis/problem_context.h"
#include "engine/meshgen/mesh_drivers.h"
#include "engine/script/parse_script.h"
#include "engine/solve/eigen.h"
#include "engine/solve/fit_evaluation.h"
#include "engine/solve/initial_values.h"
#include "engine/solve/optimiser.h"
#include "engine/solve/steady.h"
#include "engine/solve/time_driver.h"

namespace quorvex {
namespace {

[[noreturn]] void unavailable(const std::string& what) {
  Fatal_Error("This version of the program cannot " + what + ".");
}

/// The drivers' way back to the mesh's adaptation, the monitors and a restart file.
struct Hooks : SolveHooks {
  Hooks(Pipeline& owner, PDEData& of) : pipeline(owner), problem(of) {}

  int refine(int, bool, double, double) override { unavailable("refine meshes"); }
  void show_monitors() override { pipeline.show_monitors(problem); }
  void show_plots(const NVector& plots, bool monitors) override {
    pipeline.show_group(problem, plots, monitors);
  }
  void do_exports(const NVector& exports) override { pipeline.export_group(problem, exports); }
  void history_point() override { pipeline.history_point(problem); }

  Pipeline& pipeline;
  PDEData& problem;
};

class EnginePipeline final : public Pipeline {
 public:
  bool parse(PDEData& problem) override {
    fit::attach(problem);
    return parse_script(
        problem, {.path = problem.job.files.script_path(), .listing = problem.job.debug_file()});
  }
  void release_problem() override {}
  double value_of(PDEData& problem, const TreeNode& definition) override {
    return ProblemContext{problem}.evaluate(definition);
  }

  void build_mesh(PDEData& problem, const std::string& /*saved_mesh*/) override {
    if (problem.mesh_transferred) unavailable("read transferred meshes");
    quorvex::build_mesh(problem, TransferredMeshes{}, MeshPictures::none());
  }
  void analyze(PDEData& problem) override { analyze_eq(problem); }

  void initial_values(PDEData& problem) override {
    Hooks hooks{*this, problem};
    InitialVal::initial_val(problem, hooks, problem.controls.starttime);
  }
  void solve_steady(PDEData& problem, const NVector& sets) override {
    Hooks hooks{*this, problem};
    cgsolve::ss_shell(problem, hooks, sets);
  }
  bool evolve(PDEData& problem) override {
    Hooks hooks{*this, problem};
    return timsolve::evolve(problem, hooks);
  }
  void solve_eigen(PDEData& problem) override {
    Hooks hooks{*this, problem};
    eigensol::do_eigen(problem, hooks);
  }

  void start_search(PDEData& problem, double tolerance) override {
    OptimizerSetup& search = problem.optimization;
    for (int i = 1; i <= search.scales.size(); ++i)
      if (search.scales[i] == 0)
        Parse_Error(search.objective ? search.objective->location : TextLoc{},
                    "The scale of an optimised parameter must not be 0.");
    optimizer_.init(search, tolerance, tolerance);
    search.current_set = optimizer_.next_set();
  }
  bool continue_search(PDEData& problem) override {
    OptimizerSetup& search = problem.optimization;
    optimizer_.report(objective_value(problem));
    search.current_set = optimizer_.next_set();
    search.lowest = optimizer_.lowest();
    search.highest = optimizer_.highest();
    if (!optimizer_.finished()) return true;
    search.current_set = optimizer_.best_set();
    return false;
  }

  void bind_plots(PDEData&) override {}
  void history_point(PDEData& problem) override {
    if (!problem.history_list.empty()) unavailable("keep histories");
  }
  void show_monitors(PDEData& problem) override {
    if (!problem.monitor_list.empty()) unavailable("draw monitors");
  }
  void show_plots(PDEData& problem) override {
    if (!problem.plot_list.empty() || problem.eigen_summary) unavailable("draw plots");
  }
  void do_exports(PDEData& problem) override {
    if (!problem.export_list.empty()) unavailable("write exports");
  }
  void show_group(PDEData&, const NVector& plots, bool) override {
    if (!plots.empty()) unavailable("draw plots");
  }
  void export_group(PDEData&, const NVector& exports) override {
    if (!exports.empty()) unavailable("write exports");
  }
  void close_exports() override {}
  void mesh_dump(PDEData&) override {}
  void restart_dump(PDEData&) override {}

 private:
  Optimizer optimizer_;
};

}  // namespace

std::unique_ptr<Pipeline> make_pipeline() { return std::make_unique<EnginePipeline>(); }

}  // namespace quorvex
