#include "engine/solve/steady.h"

#include <algorithm>

#include "baselib/linalg/norm_accumulator.h"
#include "baselib/runtime/date_time.h"
#include "baselib/runtime/trace.h"
#include "engine/analysis/problem_context.h"
#include "engine/host/front_end.h"
#include "engine/problem/status.h"
#include "engine/refine/comp_refine.h"
#include "engine/solve/crossed_poles.h"
#include "engine/solve/fit_evaluation.h"
#include "engine/solve/measure.h"
#include "engine/solve/newton.h"

namespace quorvex::cgsolve {
namespace {

/// The sets between START_ITERATION and END_ITERATION, which are repeated until they agree.
class IterationGroup {
 public:
  IterationGroup(const PDEData& problem, const NVector& sets) : problem_(problem) {
    for (int number : problem.iteration_sets) {
      const int position = sets.find(number);
      if (position == 0 || problem.solve_sets[number].kind == SolveSetKind::final_group) continue;
      first = first ? std::min(first, position) : position;
      last = std::max(last, position);
      variables_.merge_nonzero(problem.solve_sets[number].DoVars);
    }
  }

  void save_iterations() {
    if (first) saved_.copy_from(problem_.solution());
  }

  /// The scaled change since `save_iterations`.
  double compare_iterations() const {
    const SolutionSet& now = problem_.solution();
    NormAccumulator changes{1 << std::clamp(problem_.controls.enorm, 0, 4)};
    double sum = 0;
    for (int v : variables_) {
      const double scale = problem_.variables[v].scale;
      changes.reset();
      if (const int g = v - problem_.nvars; g > 0) {
        changes.add(g, std::abs(now.global_values[g] - saved_.global_values[g]) / scale);
      } else {
        for (int k = 1; k <= now.values[v].size(); ++k)
          changes.add(k, std::abs(now.values[v][k] - saved_.values[v][k]) / scale);
      }
      sum += changes.mean();
    }
    return changes.root(sum / problem_.var_count());
  }

  int first = 0, last = 0;  ///< positions in the list; 0 without a group

 private:
  const PDEData& problem_;
  NVector variables_;
  SolutionSet saved_;
};

double error_floor(const Controls& controls) { return controls.errlim * controls.overshoot; }

bool has_clauses(const Formulas& formulas) {
  return !formulas.front_list.empty() || !formulas.resolve_list.empty();
}

/// Returns whether it converged.
bool solve_set(SolveRun& run, SetId set, bool first_pass) {
  PDEData& problem = run.problem;
  bool nonlinear = false;
  if (!problem.select_solve_set(nonlinear, set.number)) return true;
  for (int number : problem.constraint_eqs)
    nonlinear |= problem.formulas.equations[number].nonlinear;
  problem.job.view.start_convergence(2, error_floor(problem.controls));
  fit::solution_changed(problem);
  return nonlinear ? do_nonlinear(run, set) : do_linear(run, set, first_pass);
}

/// One pass over all sets but the final one. Returns whether each one's last solution converged.
bool solve_sets(SolveRun& run, const NVector& sets) {
  PDEData& problem = run.problem;
  IterationGroup group{problem, sets};
  group.save_iterations();
  std::vector<char> converged(sets.size() + 1, true);
  for (int i = 1; i <= sets.size() && !run.stopped_above(stop_stages); ++i) {
    if (problem.solve_sets[sets[i]].kind == SolveSetKind::final_group) continue;
    const auto start = elapsed_ms(0);
    problem.active_set = sets.size() > 1 ? i : 0;
    converged[i] = solve_set(run, {sets[i], i}, problem.grid_number == 1);
    if (timing_flag)
      problem.job.debug_print("Timing: Solve Equation Set %d ms=%u\n", i, elapsed_ms(start));
    if (i == group.last && group.compare_iterations() > problem.controls.errlim) {
      group.save_iterations();
      i = group.first - 1;
    }
  }
  problem.active_set = 0;
  run.solution_changed();
  return std::count(converged.begin(), converged.end(), false) == 0;
}

bool solve_final_set(SolveRun& run, const NVector& sets) {
  PDEData& problem = run.problem;
  const auto final_set = std::find_if(sets.begin(), sets.end(), [&](int number) {
    return problem.solve_sets[number].kind == SolveSetKind::final_group;
  });
  if (final_set == sets.end() || run.stopped_above(stop_stages)) return true;
  const auto start = elapsed_ms(0);
  problem.active_set = -1;
  const bool converged = solve_set(run, {*final_set, sets.size()}, false);
  problem.active_set = 0;
  pdedata::ss_status(problem);
  if (timing_flag)
    problem.job.debug_print("Timing: Solve Final Equation Set ms=%u\n", elapsed_ms(start));
  return converged;
}

void begin_pass(PDEData& problem) {
  JobView& view = problem.job.view;
  ++problem.grid_number;
  pdedata::ss_status(problem);
  view.push_xy(StatusPlotKind::nodes, 0, problem.mesh.live_nodes());
  view.push_xy(StatusPlotKind::nodes, 1, problem.mesh.live_cells());
  view.sync_plot(StatusPlotKind::nodes);
}

/// Returns whether the mesh is too coarse.
bool measure_pass(SolveRun& run, const NVector& sets) {
  PDEData& problem = run.problem;
  problem.rms_error = measure::measure_ss(problem, problem.solution(), false, sets, 1);
  measure_clauses(problem);
  const double clause_error = std::max(problem.front_error, problem.resolve_error);
  pdedata::ss_status(problem);
  log_linstep(run);
  JobView& view = problem.job.view;
  view.push_xy(StatusPlotKind::error, 0, problem.max_error);
  view.push_xy(StatusPlotKind::error, 1, problem.rms_error);
  if (has_clauses(problem.formulas)) view.push_xy(StatusPlotKind::error, 2, clause_error);
  view.sync_plot(StatusPlotKind::error);
  const double errlim = problem.controls.errlim;
  return std::max(problem.rms_error, clause_error) > errlim || problem.max_error > 10 * errlim;
}

bool may_regrid(PDEData& problem, int cells) {
  if (problem.grid_number < problem.regrid_limit) return true;
  const std::string question = format_text(
      "Regrid Limit (%d) has been reached.\n %d Cells exceed ERRLIM control\n"
      "Maximum cell error is %s\nDo you want to continue gridding?\n\n"
      "(This regrid limit can be redefined.\nSee GRIDLIMIT in the Help Index.)",
      problem.regrid_limit, cells, log_text(problem.max_error).c_str());
  if (!problem.job.unattended() && front_end().confirmdlg({}, question, false))
    problem.regrid_limit += problem.controls.gridlimit;
  if (problem.grid_number < problem.regrid_limit) return true;
  problem.log_elapsed_time("GRID LIMIT\n");
  return false;
}

}  // namespace

void measure_clauses(PDEData& problem) {
  problem.max_error = measure::max_measure(problem.mesh);
  EvaluatorLease evaluator{source_of(problem), problem.mesh, &problem.solution(),
                           problem.current_time()};
  const Formulas& formulas = problem.formulas;
  problem.front_error = formulas.front_list.empty() ? 0 : measure::map_fronts(problem, *evaluator);
  problem.resolve_error = formulas.resolve_list.empty() ? 0 : measure::resolve(problem, *evaluator);
}

void log_linstep(SolveRun& run) {
  PDEData& problem = run.problem;
  const CompMesh& mesh = problem.mesh;
  const AllocCounter* memory = thread_context().alloc_counter;
  problem.log_elapsed_time(
      format_text("GRID %d Nodes=%d Cells=%d DOF=%d RMS ERR=%s MAX ERR=%s MEM=%d",
                  problem.grid_number, mesh.live_nodes(), mesh.live_cells(), mesh.coefficients(),
                  log_text(problem.rms_error).c_str(), log_text(problem.max_error).c_str(),
                  memory ? static_cast<int>(*memory / 1024) : 0));
  problem.log_failed_sets(run.assembly.master.label);
  problem.failed_sets.clear();
  problem.job.log.write("\n");
  problem.job.log.flush();
}

std::string linear_failure_reason(bool solved_directly) {
  std::string_view reason = kLinearSolverFailed;
  if (!solved_directly) return std::string{reason};
  reason = reason.substr(0, reason.find('\n') + 1);
  return std::string{reason} +
         "It was solved directly (SELECT DIRECT), so the system itself is singular or nearly so:\n"
         "something that no condition holds, such as the level of a variable, a mode, or a "
         "variable\nwhose equation holds no term of it.";
}

int split_check(SolveRun& run) {
  TraceScope trace{"cgsolve::split_check"};
  const auto start = elapsed_ms(0);
  PDEData& problem = run.problem;
  const Controls& controls = problem.controls;
  const CompMesh& mesh = problem.mesh;
  const int count = CompRefine::count_splits(mesh, controls.xerrlim, 0);
  if (count == 0 || !may_regrid(problem, count)) return count;
  // When only a few cells are over the limit, their neighbours would be next.
  const double split_above =
      controls.xerrlim * (count < mesh.cells() / 20 ? controls.oversplit : 1);
  const double merge_below = controls.xerrlim * (controls.mergerr < 0 ? 0.01 : controls.mergerr);
  const int changes = run.refine(controls.cellmerge, split_above, merge_below);
  if (timing_flag) problem.job.debug_print("Timing: Split_Check ms=%u\n", elapsed_ms(start));
  if (changes <= 0) run.check_cell_limit();
  return changes;
}

void ss_shell(PDEData& problem, SolveHooks& hooks, const NVector& sets) {
  TraceScope trace{"cgsolve::ss_shell"};
  SolveRun run{problem, hooks};
  const Controls& controls = problem.controls;
  problem.active_set = problem.grid_number = 0;
  problem.front_error = problem.resolve_error = 0;
  problem.regrid_limit = controls.gridlimit;
  problem.job.view.start_convergence(2, error_floor(controls));
  problem.job.view.start_errorplot(has_clauses(problem.formulas) ? 3 : 2,
                                   {{controls.errlim, error_floor(controls)}});
  bool converged = true, solver_failed = false;
  for (bool again = true; again;) {
    begin_pass(problem);
    run.newton_unsettled = false;
    converged = solve_sets(run, sets);
    // A set left unsolved because the linear solver failed on its last system (see
    // kLinearSolverFailed).
    solver_failed = !converged && !problem.failed_sets.empty();
    run.show_monitors(true);
    again = measure_pass(run, sets) && controls.regrid_in_force && !solver_failed &&
            !run.stopped_above(stop_stages) && split_check(run) > 0;
    problem.test_interrupt();
    again &= problem.grid_number < problem.regrid_limit && !run.stopped_above(stop_stages);
  }
  pdedata::ss_status(problem);
  converged &= solve_final_set(run, sets);
  if (converged) warn_of_crossed_poles(problem);
  if (!converged) {
    // Either reason may stand alone; both are given when both hold.
    std::string reason =
        solver_failed ? linear_failure_reason(run.assembly.master.label == "Direct") : "";
    if (run.newton_unsettled)
      reason += (reason.empty() ? "" : "\n") + std::string(kNoSteadySolution);
    run.report_no_convergence(reason);
  }
}

}  // namespace quorvex::cgsolve
