#include "engine/job/pipeline.h"

#include <algorithm>
#include <cmath>

#include "baselib/runtime/thread_context.h"
#include "engine/analysis/analyze.h"
#include "engine/analysis/problem_context.h"
#include "engine/exchange/exports.h"
#include "engine/exchange/mesh_import.h"
#include "engine/exchange/obj_volume.h"
#include "engine/exchange/transfer_import.h"
#include "engine/meshgen/step/mesh_step.h"
#include "engine/plot/plot_driver.h"
#include "engine/refine/comp_refine.h"
#include "engine/script/parse_script.h"
#include "engine/solve/eigen.h"
#include "engine/solve/fit_evaluation.h"
#include "engine/solve/initial_values.h"
#include "engine/solve/optimiser.h"
#include "engine/solve/steady.h"
#include "engine/solve/time_driver.h"

namespace quorvex {
namespace {

/// A refinement shows its progress in the job's gauge and stops when the user asks.
struct JobRefineObserver : RefineObserver {
  explicit JobRefineObserver(PDEData& of) : problem(of) {}
  void start_progress(const std::string& phase, int total) override {
    problem.job.view.start_progress(phase, total);
  }
  void update_progress(int position) override { problem.job.view.update_progress(position); }
  void increment_progress(int steps) override { problem.job.view.increment_progress(steps); }
  void idle_progress() override { problem.job.view.idle_progress(); }
  void tick() override { problem.tick(); }
  void timing(const std::string& line) override { problem.job.debug_print("%s", line.c_str()); }

  PDEData& problem;
};

/// The drivers' way back to the mesh's adaptation, the monitors and a restart file.
struct Hooks : SolveHooks {
  Hooks(Pipeline& owner, PDEData& of) : pipeline(owner), problem(of) {}

  int refine(int cell_limit, bool merge, double split_above, double merge_below) override {
    JobRefineObserver observer{problem};
    const RefineSettings settings{.deadshare = problem.controls.deadshare,
                                  .split_nest = program_controls.splitnest,
                                  .timing = timing_flag};
    return CompRefine::refine(problem.mesh, cell_limit, merge, split_above, merge_below, settings,
                              observer);
  }
  void show_monitors() override { pipeline.show_monitors(problem); }
  bool import_solution() override {
    ImportedSolution solution;
    if (!restart_solution(problem, solution)) return false;
    InitialVal::importvars(problem, solution);
    return true;
  }
  void show_plots(const NVector& plots, bool monitors) override {
    pipeline.show_group(problem, plots, monitors);
  }
  void do_exports(const NVector& exports) override { pipeline.export_group(problem, exports); }
  void history_point() override { pipeline.history_point(problem); }
  void redraw_status() override { pipeline.redraw_status(problem); }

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
  void release_problem() override { plots_.reset(); }
  double value_of(PDEData& problem, const TreeNode& definition) override {
    return ProblemContext{problem}.evaluate(definition);
  }

  void build_mesh(PDEData& problem, const std::string& saved_mesh) override {
    TransferredMeshes transfers;
    if (problem.mesh_transferred) {
      transfers.named_by_script = [&problem] { return import_script_mesh(problem); };
      if (const TransferFileValues* file = mesh_transfer(problem))
        transfers.named_at = file->request().where;
    } else if (!saved_mesh.empty())
      transfers.saved = [&problem, &saved_mesh] { return load_saved_mesh(problem, saved_mesh); };
    StatusMeshPictures pictures{plots_for(problem)};
    if (problem.obj_record) {
      problem.mesh.interrupt_test = [&problem] { problem.tick(); };
      ProblemMeshing meshing(problem, pictures);
      ReadOBJ::grid3dCAD(meshing, *problem.obj_record);
    } else {
      quorvex::build_mesh(problem, transfers, pictures);
    }
    plots_for(problem).status_follows_mesh();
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

  /// The advice names the first parameter without bounds, as the script declares it.
  [[noreturn]] static void refuse_unbounded_search(const PDEData& problem) {
    const OptimizerSetup& search = problem.optimization;
    std::string message =
        "The optimisation found no best value: the objective is not finite at the best set tried.";
    for (int i = 1; i <= search.parameter_ids.size(); ++i) {
      if (std::ranges::find(search.bounded, i) != search.bounded.end()) continue;
      message += format_text(
          "\nThe goal has no least (or, with MAXIMIZE, greatest) value within reach; give the "
          "parameters bounds after their scales, as in %s(%g, %g, low, high).",
          problem.formulas.parameters[search.parameter_ids[i]].name.c_str(),
          search.initial_values[i], search.scales[i]);
      break;
    }
    Fatal_Error(message);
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
    // A best value that overflowed is no optimum: the search ran off without bound.
    if (!std::isfinite(optimizer_.lowest())) refuse_unbounded_search(problem);
    search.current_set = optimizer_.best_set();
    return false;
  }

  void bind_plots(PDEData& problem) override { plots_for(problem); }
  void history_point(PDEData& problem) override {
    if (problem.history_list.empty()) return;
    // A staged steady run samples once per stage, at the stage's number.
    const double at = problem.time_dependent ? problem.current_time() : problem.stage;
    EvaluatorLease evaluator{source_of(problem), &problem.solution(), problem.current_time()};
    plots_for(problem).history_point(*evaluator, at);
  }
  void show_monitors(PDEData& problem) override {
    plots_for(problem).show_monitors(problem.monitor_list, 0);
  }
  void show_plots(PDEData& problem) override { plots_for(problem).show_plots(problem.plot_list); }
  void do_exports(PDEData& problem) override { plots_for(problem).do_exports(problem.export_list); }
  void close_exports() override {
    if (plots_) exports_.close_exports(plots_->problem);
  }
  void redraw_status(PDEData& problem) override { plots_for(problem).redraw_status(); }
  void show_group(PDEData& problem, const NVector& plots, bool monitors) override {
    PlotDriver& driver = plots_for(problem);
    if (monitors)
      driver.show_monitors(plots, 0);
    else
      driver.show_plots(plots);
  }
  void export_group(PDEData& problem, const NVector& exports) override {
    plots_for(problem).do_exports(exports);
  }
  void mesh_dump(PDEData& problem) override {
    if (const auto path = dump_initial_mesh(problem))
      problem.log_report("Mesh dump written to " + *path + "\n");
  }
  void restart_dump(PDEData& problem) override { dump_restart(problem); }

 private:
  /// The plot driver of the problem, made with the plots' drawings on first use.
  PlotDriver& plots_for(PDEData& problem) {
    if (!plots_ || &plots_->problem != &problem) {
      plots_ = std::make_unique<PlotDriver>(problem, exports_, make_plot_kinds(problem));
      plots_->bind_plots();
    }
    return *plots_;
  }

  EngineExports exports_;
  std::unique_ptr<PlotDriver> plots_;
  Optimizer optimizer_;
};

}  // namespace

std::unique_ptr<Pipeline> make_pipeline() { return std::make_unique<EnginePipeline>(); }

}  // namespace quorvex
