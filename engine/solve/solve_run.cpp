#include "engine/solve/solve_run.h"

#include <algorithm>
#include <cmath>

#include "baselib/runtime/date_time.h"
#include "engine/problem/status.h"
#include "engine/refine/comp_refine.h"
#include "engine/solve/fit_evaluation.h"
#include "engine/solve/measure.h"

namespace quorvex {

SolveRun::SolveRun(PDEData& of, SolveHooks& with)
    : problem(of), hooks(with), assembly(of, *this), last_monitor_ms_(elapsed_ms(0)) {
  fit::attach(problem);
}

void SolveRun::show_monitors(bool always) {
  const auto interval = std::max<std::int64_t>(problem.controls.deadtime, longest_monitor_ms_);
  if (!always && elapsed_ms(last_monitor_ms_) < interval) return;
  const auto start = elapsed_ms(0);
  hooks.show_monitors();
  longest_monitor_ms_ = std::max(always ? 0 : longest_monitor_ms_, elapsed_ms(start));
  last_monitor_ms_ = elapsed_ms(0);
}

int SolveRun::refine(bool merge, double split_above, double merge_below) {
  const int changes = hooks.refine(problem.controls.cell_limit, merge, split_above, merge_below);
  if (changes <= 0) return changes;
  fit::invalidate_fits(problem.formulas.fits, RhsClass::Constex);
  problem.mesh.clear_bdry_lists();
  problem.plot_grids.invalidate_plotmeshes();
  problem.job.view.start_progress("Status Mesh", 100);
  hooks.redraw_status();
  problem.job.view.idle_progress();
  pdedata::do_status(problem);
  return changes;
}

void SolveRun::check_cell_limit() {
  const Controls& controls = problem.controls;
  if (cell_limit_told_ || problem.mesh.live_cells() < controls.cell_limit) return;
  const int count = CompRefine::count_splits(problem.mesh, controls.xerrlim, 0);
  if (count <= 0) return;
  cell_limit_told_ = true;
  const std::string warning =
      format_text("Cells>Limit (%d): %d cells exceed ERRLIM", controls.cell_limit, count);
  problem.warn(warning);
}

void SolveRun::solution_changed() {
  fit::solution_changed(problem);
  problem.plot_grids.invalidate_ongrids();
}

bool SolveRun::solve(int set) {
  MasterMatrix& master = assembly.master;
  const bool solved =
      master.solve(problem.controls.print_matrix, problem.controls.print_matrix_width);
  return judge_solution(set, solved, master.rhs);
}

bool SolveRun::judge_solution(int set, bool solved, const DVector& rhs) {
  if (!std::isfinite(assembly.master.u.max_abs()) || !std::isfinite(rhs.max_abs()))
    Fatal_Error("Solver Failed to Converge!\nThe solution is not finite.");
  if (solved)
    problem.failed_sets.remove(set);
  else
    problem.failed_sets.push_unique(set);
  return solved;
}

void SolveRun::report_no_convergence(std::string_view reason) {
  if (problem.job.stop_level > 0) return;
  std::string warning = "Solver Failed to Converge!";
  if (!reason.empty()) warning.append("\n").append(reason);
  if (!problem.job.trial_parameters.empty()) warning += "\n" + problem.job.trial_parameters;
  problem.job.mark_solve_failed();
  problem.log_report("***** " + warning + "\n");
  problem.job.view.show_warning(problem.job.files.name, warning);
}

void SolveRun::validate_fits(Evaluator& evaluator, bool for_matrix) {
  fit::validate_fits(problem, problem.formulas.main_fits, evaluator, for_matrix);
}

DVector SolveRun::get_range(const SolutionSet& set) {
  measure::get_range(problem, set);
  DVector sizes;
  for (int v = 1; v <= problem.nvars; ++v) {
    const Variable& variable = problem.variables[v];
    sizes.push(problem.controls.scalerange || variable.mean == 0 ? variable.scale : variable.mean);
  }
  return sizes;
}

std::string log_text(double value) {
  BString text;
  text.set_real(value);
  return text.c_str();
}

}  // namespace quorvex
