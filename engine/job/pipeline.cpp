#include "engine/job/pipeline.h"

#include "engine/analysis/analyze.h"
#include "engine/analysis/problem_context.h"
#include "engine/exchange/mesh_import.h"
#include "engine/meshgen/mesh_drivers.h"
#include "engine/script/parse_script.h"
#include "engine/solve/fit_evaluation.h"
#include "engine/solve/initial_values.h"
#include "engine/solve/steady.h"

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

  void build_mesh(PDEData& problem, const std::string& saved_mesh) override {
    if (problem.mesh_transferred) unavailable("read transferred meshes");
    TransferredMeshes transfers;
    if (!saved_mesh.empty())
      transfers.saved = [&problem, &saved_mesh] { return load_saved_mesh(problem, saved_mesh); };
    quorvex::build_mesh(problem, transfers, MeshPictures::none());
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
  bool evolve(PDEData&) override { unavailable("solve time-dependent problems"); }
  void solve_eigen(PDEData&) override { unavailable("solve eigenvalue problems"); }

  void start_search(PDEData&, double) override { unavailable("optimise"); }
  bool continue_search(PDEData&) override { unavailable("optimise"); }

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
  void close_exports() override {}
  void mesh_dump(PDEData& problem) override {
    problem.log_report("Mesh dump written to " + dump_initial_mesh(problem) + "\n");
  }
  void restart_dump(PDEData& problem) override { dump_restart(problem); }
};

}  // namespace

std::unique_ptr<Pipeline> make_pipeline() { return std::make_unique<EnginePipeline>(); }

}  // namespace quorvex
