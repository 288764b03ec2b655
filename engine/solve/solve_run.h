// What every solution driver works with: the global system, the monitors and the mesh's adaptation.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine/assembly/assembly.h"
#include "engine/solve/solve_hooks.h"

namespace quorvex {

/// Lives for as long as one driver runs, on the job thread.
class SolveRun : public AssemblyHooks {
 public:
  SolveRun(PDEData& of, SolveHooks& with);

  PDEData& problem;
  SolveHooks& hooks;
  Assembly assembly;

  /// Draws the monitors; unless `always`, only when DEADTIME has passed since the last drawing and
  /// at least as long as the longest one took.
  void show_monitors(bool always);
  /// Adapts the mesh to its `MEASURE`; returns the number of merges and splits.
  int refine(bool merge, double split_above, double merge_below);
  /// After a refinement that changed nothing: when the cell limit is what stopped it, with cells
  /// above XERRLIM left, says so in the log and to whoever watches, once in the driver's life. The
  /// run goes on and ends normally, its error above the limit.
  void check_cell_limit();
  /// Outdates the FIT records and plot grids that follow the solution.
  void solution_changed();
  /// Solves the assembled system into `master.u`, still scaled. A failure is noted under the set's
  /// number; a result that is not finite is a fatal error.
  bool solve(int set);
  /// The same judgement of a solution that is already in `master.u`, for `rhs`.
  bool judge_solution(int set, bool solved, const DVector& rhs);
  /// Logs the failure with `reason`, tells the user the same and marks the job, unless the user
  /// has stopped it. In a search it names the parameters' values and marks the pass instead.
  void report_no_convergence(std::string_view reason = {});
  /// Whether the user has asked for a stop beyond that level.
  bool stopped_above(RTCategory level) const { return problem.job.stop_level > level; }

  /// Set when the Newton steps of a steady set ran out still far from settling; the steady shell
  /// clears it before each pass over the sets.
  bool newton_unsettled = false;

  void validate_fits(Evaluator& evaluator, bool for_matrix) override;
  DVector get_range(const SolutionSet& set) override;

 private:
  std::uint32_t last_monitor_ms_;
  std::uint32_t longest_monitor_ms_ = 0;
  bool cell_limit_told_ = false;
};

/// A real as the run log shows it.
std::string log_text(double value);

}  // namespace quorvex
