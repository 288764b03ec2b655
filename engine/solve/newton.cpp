#include "engine/solve/newton.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <optional>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/thread_context.h"
#include "baselib/runtime/trace.h"
#include "engine/assembly/free_modes.h"
#include "engine/problem/status.h"
#include "engine/solve/fit_evaluation.h"
#include "engine/solve/measure.h"
#include "engine/solve/steady.h"

namespace quorvex::cgsolve {
namespace {

/// A step is the last one when its error is below this share of XERRLIM.
constexpr double kStopShare = 0.001;

/// Steps that end with none of their last half within this many times XERRLIM have not begun to
/// settle, and more of the same steps seldom do.
constexpr double kUnsettledFactor = 10;
/// Fewer steps than this say nothing of whether more would settle: a limit set this low stops
/// problems that have a solution, such as a stiff conductivity, before they near it.
constexpr int kStepsToJudge = 20;

/// A step that leaves a field below this share of its size takes it to zero.
constexpr double kVanishingShare = 1e-4;

/// A constraint's multiplier has no record; it is measured against its own size.
double scale_of(const PDEData& problem, int variable) {
  if (variable <= problem.var_count()) return problem.variables[variable].scale;
  return std::max(1.0, std::abs(problem.constraint_values[variable - problem.var_count()]));
}

/// The root mean square of value(unknown) for each variable, and -1 for one without unknowns.
template <class Value>
DVector rms_by_variable(const SolveRun& run, bool vertices_only, Value value) {
  const MasterMatrix& master = run.assembly.master;
  DVector result(run.problem.unknown_count());
  LVector counts(result.size());
  for (int k = 1; k <= master.nT; ++k) {
    if (vertices_only && k <= master.nM &&
        run.problem.mesh.COFKIND[master.coefficient_list[k]].level() > 1)
      continue;
    const double x = value(k);
    result[master.variable_list[k]] += x * x;
    ++counts[master.variable_list[k]];
  }
  for (int v = 1; v <= result.size(); ++v)
    result[v] = counts[v] > 0 ? std::sqrt(result[v] / counts[v]) : -1;
  return result;
}

/// The system of a steady step, and the reports of the steps taken on it.
class Steps {
 public:
  Steps(SolveRun& run, SetId set, const char* name)
      : run_(run), problem_(run.problem), master_(run.assembly.master), set_(set), name_(name) {
    static_cast<AssemblySwitches&>(run.assembly) = {};
    problem_.time_weight = 0;
    problem_.constraint_values.resize(problem_.nconstraints);
    loading::map_master(run.assembly);
    problem_.clear_table_range();
    pdedata::ss_status(problem_);
    line_.emplace(problem_.job.view, name, 0);
  }

  void begin(int step) {
    problem_.job.view.rename_plot(StatusPlotKind::convergence,
                                  format_text("log Convergence(%d)", step));
    line_->set(step);
    problem_.job.show_elapsed();
  }

  void set_tolerance(double factor) {
    master_.settings.tolerance = factor * problem_.controls.xerrlim * problem_.controls.overshoot;
  }

  void report(int step, double error) {
    problem_.log_report(format_text("(%d)%s %d Error=%s %s(%d)\n", set_.position, name_, step,
                                    log_text(error).c_str(), master_.label.c_str(),
                                    master_.iterations));
    problem_.job.view.push_xy(StatusPlotKind::convergence, 1, error);
    problem_.job.view.sync_plot(StatusPlotKind::convergence);
    run_.solution_changed();
    run_.show_monitors(false);
    problem_.test_interrupt();
  }

 private:
  SolveRun& run_;
  PDEData& problem_;
  MasterMatrix& master_;
  SetId set_;
  const char* name_;
  std::optional<ScopedStatusLine> line_;
};

/// Half the squared norm of the residual at the current solution, under the matrix's row scaling.
/// Leaves the residual in `rhs`, neither reduced nor scaled.
double residual_merit(SolveRun& run) {
  PDEData& problem = run.problem;
  const MasterMatrix& master = run.assembly.master;
  residual::build_residual(run.assembly, problem.solution(), false, false, problem.current_time());
  double sum = 0;
  for (int k = 1; k <= master.nT; ++k) sum += std::pow(master.rhs[k] * master.row_factors[k], 2);
  return sum / 2;
}

struct Trial {
  double step, merit;
};

/// The minimum of the parabola, or with an earlier trial the cubic, that has the merit f0 and the
/// slope -2 f0 of an exact Newton direction at step 0 (Dennis and Schnabel's backtracking).
double shorter_step(double f0, Trial now, const std::optional<Trial>& earlier) {
  if (!std::isfinite(now.merit)) return 0.1 * now.step;
  const double slope = -2 * f0;
  const auto curvature = [&](Trial t) {
    return (t.merit - f0 - t.step * slope) / (t.step * t.step);
  };
  double next = -slope / (2 * curvature(now));
  if (earlier && std::isfinite(earlier->merit)) {
    const double a = (curvature(now) - curvature(*earlier)) / (now.step - earlier->step);
    const double b = curvature(now) - a * now.step;
    if (const double d = b * b - 3 * a * slope; a != 0 && d >= 0)
      next = (std::sqrt(d) - b) / (3 * a);
    next = std::min(next, 0.5 * now.step);
  }
  return std::max(next, 0.1 * now.step);
}

/// Moves along the Newton direction as far as lowers the merit enough; returns the merit found.
double nlupdate(SolveRun& run, const DVector& direction, double f0, bool first_step) {
  TraceScope trace{"cgsolve::nlupdate"};
  PDEData& problem = run.problem;
  const Controls& controls = problem.controls;
  DVector start;
  run.assembly.master.gather_unknowns(start, problem.solution().values,
                                      problem.solution().global_values, problem.constraint_values);
  Trial now{1, f0};
  // Once the step is this small the merit is rounding noise, and no guide.
  if (convergence(run, direction) > kStopShare * controls.xerrlim) {
    for (std::optional<Trial> earlier;;) {
      apply_damped(run, start, direction, now.step, controls.changeclamp);
      now.merit = residual_merit(run);
      if (now.merit <= std::max(f0 * (1 - 2 * controls.nrslope * now.step), 0.0)) break;
      const double next = shorter_step(f0, now, earlier);
      if (!(next > (first_step ? 1e-6 : controls.nrminstep))) break;
      problem.test_interrupt();
      earlier = now;
      now.step = next;
    }
  }
  apply_damped(run, start, direction, now.step, controls.changelim);
  return now.merit;
}

double factor_or_one(const DVector& factors, int k) {
  return k <= factors.len && factors[k] != 0 ? factors[k] : 1;
}

/// The root mean square of the system's residual, each row in the units of its equation.
double residual_size(const MasterMatrix& master) {
  double sum = 0;
  for (int k = 1; k <= master.nT; ++k)
    sum += std::pow(master.rhs[k] / factor_or_one(master.row_factors, k), 2);
  return master.nT > 0 ? std::sqrt(sum / master.nT) : 0;
}

/// The most that rounding can leave of the residual at the current solution, by the same
/// measure: a row of n products and its source carry up to n + 1 roundings of their terms.
double residual_rounding(const PDEData& problem, const MasterMatrix& master) {
  DVector unknowns;
  master.gather_unknowns(unknowns, problem.solution().values, problem.solution().global_values,
                         problem.constraint_values);
  double sum = 0;
  for (int i = 1; i <= master.nT; ++i) {
    const LDVector& row = master.system.row(i);
    double terms = std::abs(master.rhs[i]);
    for (int k = 1; k <= row.len; ++k)
      if (const int j = row.keys[k]; j <= unknowns.len)
        terms += std::abs(row.values[k] * unknowns[j] / factor_or_one(master.column_factors, j));
    sum += std::pow((row.len + 1) * std::numeric_limits<double>::epsilon() * terms /
                        factor_or_one(master.row_factors, i),
                    2);
  }
  return master.nT > 0 ? std::sqrt(sum / master.nT) : 0;
}

/// The unknowns that are values of a field at a mesh node, which the free-level test moves.
std::vector<char> value_unknowns(const PDEData& problem, const MasterMatrix& master) {
  std::vector<char> is_value(master.nM + 1, 0);
  for (int k = 1; k <= master.nM; ++k) {
    const LayoutEntry kind = problem.mesh.COFKIND[master.coefficient_list[k]];
    is_value[k] = kind.kind() == EntityKind::node && kind.level() == 1;
  }
  return is_value;
}

/// Names the variables of the modes after the refusal's first two lines.
[[noreturn]] void refuse_free_level(const PDEData& problem, const MasterMatrix& master,
                                    const std::vector<LevelMode>& modes) {
  std::string names;
  std::vector<int> named;
  for (const LevelMode& mode : modes) {
    if (std::ranges::find(named, mode.variable) != named.end()) continue;
    if (!named.empty()) names += " or ";
    names += problem.variables[mode.variable].name;
    named.push_back(mode.variable);
  }
  std::string message =
      "Solver Failed to Converge!\nA variable that no condition fixes has sources that do "
      "not balance.";
  // A VALUE given elsewhere does not reach a part of the domain that nothing joins to the rest.
  if (!names.empty()) {
    const bool apart = spread_beyond_parts(master, value_unknowns(problem, master), modes);
    message += "\nNothing fixes the level of " + names +
               (apart ? " over a part of the domain that nothing joins to the rest (a VALUE on a "
                        "boundary of that part would), and its sources and boundary fluxes there"
                      : " (a VALUE on some boundary would), and its sources and boundary fluxes") +
               " do not add up to zero.";
  }
  Fatal_Error(message);
}

/// What is known when no level balances the sources and the steps did not either: a shape that
/// balances them may exist, and steps from another start may find it.
[[noreturn]] void refuse_unbalanced_levels() {
  Fatal_Error(
      "Solver Failed to Converge!\nA variable that no condition fixes has sources that no "
      "level balances, and the Newton steps found no shape that balances them.");
}

/// The Newton system at the current solution: the matrix, and the residual reduced and scaled.
/// Returns the merit.
double build_newton_system(SolveRun& run) {
  coupling::build_matrix(run.assembly, run.problem.solution(), run.problem.current_time());
  const double f0 = residual_merit(run);
  run.assembly.master.solve_boundary();
  run.assembly.master.scale_rhs();
  return f0;
}

/// Builds the residual at the current solution, reduced and scaled as the Newton system's.
void rebuild_rhs(SolveRun& run) {
  fit::solution_changed(run.problem);
  residual_merit(run);
  run.assembly.master.solve_boundary();
  run.assembly.master.scale_rhs();
}

/// Sets every field to the mean of its values, its higher-order weights to zero.
void level_the_fields(SolveRun& run, const std::vector<char>& is_value) {
  PDEData& problem = run.problem;
  const MasterMatrix& master = run.assembly.master;
  SolutionSet& solution = problem.solution();
  std::vector<double> mean(problem.var_count() + 1);
  std::vector<int> count(mean.size());
  for (int k = 1; k <= master.nM; ++k)
    if (is_value[k]) {
      mean[master.variable_list[k]] +=
          solution.values[master.variable_list[k]][master.coefficient_list[k]];
      ++count[master.variable_list[k]];
    }
  for (int k = 1; k <= master.nM; ++k) {
    const int v = master.variable_list[k];
    solution.values[v][master.coefficient_list[k]] =
        is_value[k] ? mean[v] / std::max(count[v], 1) : 0;
  }
  loading::close_ties(run.assembly, solution.values);
}

/// Raises a mode's values by `shift`.
void shift_level(SolveRun& run, const LevelMode& mode, const std::vector<int>& values,
                 double shift) {
  const MasterMatrix& master = run.assembly.master;
  for (int k : values)
    run.problem.solution().values[mode.variable][master.coefficient_list[k]] += shift;
  loading::close_ties(run.assembly, run.problem.solution().values);
}

/// `rebuild()`, the residual of a trial that the solution need not pass through; false when the
/// script cannot be evaluated there (a logarithm of a negative number, say). Such an error is
/// not the run's: the trial is dropped, and the next residual built replaces what it left. The
/// process log, which may be the console, hears nothing of it; the job's debug file is told.
template <class Rebuild>
bool trial_residual(SolveRun& run, Rebuild rebuild) {
  try {
    const DebugLogMute quiet;
    rebuild();
    return true;
  } catch (const RTException& error) {
    if (error.category != stop_parse) throw;
    thread_context().error = RTException();
    run.problem.job.debug_print("Trial level dropped: %s\n", error.message.c_str());
    return false;
  }
}

/// The modes whose sources do not balance on a level field: every field at the mean of its
/// values, its higher-order weights zero. No flux flows there but for rounding, so a steep start
/// cannot hide an imbalance among its fluxes of both signs. None when the script cannot be
/// evaluated on that field. Leaves the solution as it was, and its Newton system's right-hand
/// side, reduced and scaled.
std::vector<LevelMode> unbalanced_on_a_level(SolveRun& run, const std::vector<char>& is_value) {
  SolutionSet& solution = run.problem.solution();
  const DVector2 values = solution.values;
  level_the_fields(run, is_value);
  std::vector<LevelMode> unbalanced;
  if (trial_residual(run, [&] { rebuild_rhs(run); }))
    unbalanced = unbalanced_total_modes(run.assembly.master, is_value);
  solution.values = values;
  rebuild_rhs(run);
  return unbalanced;
}

/// The search for a balancing level doubles its shift each way from the variable's size up to
/// this many times, then narrows the bracket that it found by at most so many steps.
constexpr int kLevelDoublings = 16, kLevelNarrowings = 60;

/// A root of `total`, a function of the level's shift whose value at 0 is `at_zero`: the nearest
/// change of sign that doubling shifts from ±`size` meet, narrowed by the Illinois variant of
/// regula falsi. A total that stays on one side, or stops being finite, gives none.
template <class Total>
std::optional<double> balancing_shift(Total total, double at_zero, double size) {
  if (!std::isfinite(at_zero) || at_zero == 0) return std::nullopt;
  const auto opposite = [&](double value) { return std::signbit(value) != std::signbit(at_zero); };
  double a = 0, fa = at_zero, b = 0, fb = 0;
  bool bracketed = false;
  double previous[2] = {0, 0}, previous_total[2] = {at_zero, at_zero};
  bool open[2] = {true, true};
  for (int doubling = 0; doubling <= kLevelDoublings && !bracketed; ++doubling)
    for (int side = 0; side < 2 && !bracketed; ++side) {
      if (!open[side]) continue;
      const double shift = std::ldexp(side == 0 ? size : -size, doubling);
      const double value = total(shift);
      if (!std::isfinite(value)) {
        open[side] = false;
        continue;
      }
      if (value == 0) return shift;
      if (opposite(value)) {
        a = previous[side], fa = previous_total[side], b = shift, fb = value;
        bracketed = true;
      }
      previous[side] = shift;
      previous_total[side] = value;
    }
  if (!bracketed) return std::nullopt;
  for (int narrowing = 0, kept = 0; narrowing < kLevelNarrowings; ++narrowing) {
    if (std::abs(b - a) <= 1e-12 * std::max(std::abs(a), std::abs(b))) break;
    const double c = (a * fb - b * fa) / (fb - fa);
    const double fc = total(c);
    if (!std::isfinite(fc)) break;
    if (fc == 0) return c;
    // Illinois: an end kept twice has its total halved, so that the bracket closes from both.
    if (std::signbit(fc) == std::signbit(fb)) {
      b = c, fb = fc;
      if (kept == -1) fa /= 2;
      kept = -1;
    } else {
      a = c, fa = fc;
      if (kept == 1) fb /= 2;
      kept = 1;
    }
  }
  return std::abs(fa) < std::abs(fb) ? a : b;
}

/// Moves each mode to a level at which its sources balance on a level field, where a search
/// finds one: a sink or source that sets in only away from the start gives the first system no
/// hold on the level, and its steps no way to reach the balance. The shape of the start is kept.
/// A level at which the script cannot be evaluated ends the search on its side. Returns the
/// modes for which no level was found, and tells in `moved` whether some level moved; if none
/// did, the solution and the Newton system's right-hand side are as they were.
std::vector<LevelMode> move_to_balancing_levels(SolveRun& run, const std::vector<char>& is_value,
                                                const std::vector<LevelMode>& modes, bool& moved) {
  moved = false;
  if (modes.empty()) return {};
  PDEData& problem = run.problem;
  const MasterMatrix& master = run.assembly.master;
  SolutionSet& solution = problem.solution();
  const std::vector<std::vector<int>> values = mode_values(master, is_value, modes);
  const DVector2 start = solution.values;
  std::vector<std::optional<double>> shifts(modes.size());
  std::vector<LevelMode> none_found;
  for (std::size_t m = 0; m < modes.size(); ++m) {
    if (values[m].empty()) continue;
    const auto total = [&](double shift) {
      solution.values = start;
      level_the_fields(run, is_value);
      shift_level(run, modes[m], values[m], shift);
      return trial_residual(run, [&] { rebuild_rhs(run); })
                 ? total_along(master, values[m])
                 : std::numeric_limits<double>::quiet_NaN();
    };
    // A total that is zero, or that cannot be had, at the level itself tells nothing.
    const double at_zero = total(0);
    if (!std::isfinite(at_zero) || at_zero == 0) continue;
    shifts[m] = balancing_shift(total, at_zero, scale_of(problem, modes[m].variable));
    if (!shifts[m]) none_found.push_back(modes[m]);
  }
  solution.values = start;
  for (std::size_t m = 0; m < modes.size(); ++m)
    if (shifts[m]) {
      shift_level(run, modes[m], values[m], *shifts[m]);
      moved = true;
    }
  rebuild_rhs(run);
  return none_found;
}

/// The modes whose steps have met no residual: a variable's total over a part, which no change of
/// the solution moved at the start though its sources did not balance, still stays where it is. A
/// reaction or condition that vanishes near the start, or sets in only beyond it, holds the total
/// by the end of a run that finds its solution.
std::vector<LevelMode> level_stayed_free(SolveRun& run,
                                         const std::vector<LevelMode>& unbalanced_at_start) {
  if (unbalanced_at_start.empty()) return {};
  MasterMatrix& master = run.assembly.master;
  build_newton_system(run);
  std::vector<LevelMode> still;
  std::ranges::set_intersection(unbalanced_at_start,
                                fixed_total_modes(master, value_unknowns(run.problem, master)),
                                std::back_inserter(still));
  return still;
}

/// The free modes at the start of the Newton steps.
struct StartModes {
  /// Nothing holds them, and their sources do not balance, in the residual there or on a level
  /// field.
  std::vector<LevelMode> unbalanced;
  /// Those of them that balance at no level that the search tried.
  std::vector<LevelMode> at_no_level;
  bool moved = false;  ///< whether the start moved to a balancing level
};

/// Those modes that do not balance on a level field move to a level at which they do, where
/// there is one; otherwise the Newton system at the start is left as it was.
StartModes unbalanced_at_the_start(SolveRun& run) {
  const MasterMatrix& master = run.assembly.master;
  const std::vector<char> is_value = value_unknowns(run.problem, master);
  StartModes start;
  start.unbalanced = unbalanced_total_modes(master, is_value);
  if (fixed_total_modes(master, is_value).empty()) return start;
  const std::vector<LevelMode> on_a_level = unbalanced_on_a_level(run, is_value);
  start.at_no_level = move_to_balancing_levels(run, is_value, on_a_level, start.moved);
  std::vector<LevelMode> either;
  std::ranges::set_union(start.unbalanced, on_a_level, std::back_inserter(either));
  start.unbalanced = std::move(either);
  return start;
}

}  // namespace

double convergence(const SolveRun& run, const DVector& increment) {
  const DVector sizes = rms_by_variable(run, false, [&](int k) { return increment[k]; });
  double sum = 0;
  int count = 0;
  for (int v = 1; v <= sizes.size(); ++v) {
    if (sizes[v] < 0) continue;
    sum += std::pow(sizes[v] / scale_of(run.problem, v), 2);
    ++count;
  }
  return count > 0 ? std::sqrt(sum / count) : 0;
}

void apply_damped(SolveRun& run, const DVector& start, const DVector& direction, double step,
                  double clamp) {
  PDEData& problem = run.problem;
  const MasterMatrix& master = run.assembly.master;
  // Only the vertex coefficients are values of the field; the others would understate its size.
  DVector limits = rms_by_variable(run, true, [&](int k) {
    return std::max(std::abs(start[k]), std::abs(start[k] + step * direction[k]));
  });
  // A field that the whole step takes to zero but for rounding has found its answer; a limit by
  // its own size would let it shrink by a share at each step and never get there.
  const DVector now = rms_by_variable(run, false, [&](int k) { return start[k]; });
  const DVector target =
      rms_by_variable(run, false, [&](int k) { return start[k] + direction[k]; });
  for (int v = 1; v <= limits.size(); ++v)
    limits[v] = target[v] < kVanishingShare * now[v]
                    ? std::numeric_limits<double>::infinity()
                    : clamp * limits[v] + 0.01 * scale_of(problem, v);
  SolutionSet& solution = problem.solution();
  for (int k = 1; k <= master.nT; ++k) {
    const int v = master.variable_list[k];
    const double change = step * direction[k], q = std::abs(change / limits[v]);
    double& unknown = k <= master.nM          ? solution.values[v][master.coefficient_list[k]]
                      : k <= master.k_start() ? solution.global_values[k - master.nM]
                                              : problem.constraint_values[k - master.k_start()];
    unknown = start[k] + change * (1 + q) / (q * q + 1 + q);
  }
  loading::close_ties(run.assembly, solution.values);
  fit::solution_changed(problem);
}

bool do_linear(SolveRun& run, SetId set, bool first_pass) {
  TraceScope trace{"cgsolve::do_linear"};
  PDEData& problem = run.problem;
  const Controls& controls = problem.controls;
  MasterMatrix& master = run.assembly.master;
  SolutionSet& solution = problem.solution();
  Steps steps{run, set, "Linear Step"};
  coupling::build_matrix(run.assembly, solution, problem.current_time());
  residual::build_residual(run.assembly, solution, true, true, problem.current_time());
  DVector scaled_for = run.get_range(solution);
  problem.test_interrupt();
  // The solver would return the rounding of the matrix divided into the unbalanced source, and
  // judge it converged.
  if (const auto modes = unbalanced_free_modes(master, value_unknowns(problem, master));
      !modes.empty())
    refuse_free_level(problem, master, modes);
  const double start_residual = std::max(residual_size(master), residual_rounding(problem, master));

  bool converged = false;
  for (int step = 1;; ++step) {
    steps.begin(step);
    steps.set_tolerance(first_pass && step == 1 ? 10 : 1);
    const bool solved = run.solve(set.number);
    master.residual();
    master.unscale_solution();
    master.add_unknowns(solution.values, solution.global_values, problem.constraint_values,
                        master.u);
    loading::close_ties(run.assembly, solution.values);
    const DVector ranges = run.get_range(solution);
    const double error = convergence(run, master.u);
    steps.report(step, error);
    const bool settled = error <= kStopShare * controls.xerrlim;
    // A solver may find nothing to work on in what a converged step left over.
    converged = solved || (converged && settled);
    // Steps that still move the solution by more than ERRLIM when their count runs out have found
    // no answer, whatever each solve reported: a direct solve of a singular system drifts along
    // the direction that the matrix takes to zero, by a share of the solution at every step.
    if (!settled && step > 1 && step >= controls.linupdate && error > controls.xerrlim) {
      converged = false;
      problem.failed_sets.push_unique(set.number);
    }
    if (settled || step >= controls.linupdate || run.stopped_above(stop_grids)) break;

    DVector drift = scaled_for;
    drift.sub(ranges);
    if (controls.scaling > 0 && !ranges.empty() && drift.rms() > scaled_for.rms()) {
      master.unscale_matrix();
      master.unscale_rhs();
      master.scale_factors(ranges, run.assembly.eq_scale, controls.scaling);
      master.scale_matrix();
      master.scale_rhs();
      scaled_for = ranges;
    }
  }
  // On a singular system a solver can report success while its iterates run off along the
  // direction that the matrix takes to zero: the steps then leave the equations further from
  // being met than the start was, beyond what rounding explains there.
  if (converged && residual_size(master) > start_residual) {
    converged = false;
    problem.failed_sets.push_unique(set.number);
  }
  if (converged) problem.failed_sets.remove(set.number);
  return converged;
}

bool do_nonlinear(SolveRun& run, SetId set) {
  TraceScope trace{"cgsolve::do_nonlinear"};
  PDEData& problem = run.problem;
  const Controls& controls = problem.controls;
  MasterMatrix& master = run.assembly.master;
  Steps steps{run, set, "Newton Step"};
  const int limit = std::max(controls.newton != 0 ? controls.newton : 40, 2);
  bool solved = true;
  double error = 0;
  // Newton's steps from a level that nothing fixes would push it without end, or stop where the
  // rounding of the matrix meets the unbalanced source.
  StartModes start;
  int steps_taken = 0;
  double least_late_error = std::numeric_limits<double>::infinity();
  try {
    for (int step = 1; step <= limit; ++step) {
      steps_taken = step;
      steps.begin(step);
      // Far from the solution an exact direction is wasted.
      const bool loosen = step > 1 && controls.degradecg > 0;
      steps.set_tolerance(loosen ? std::clamp(controls.degradecg / error, 1.0, 100.0) : 1);
      double f0 = build_newton_system(run);
      if (step == 1) {
        start = unbalanced_at_the_start(run);
        if (start.moved) f0 = build_newton_system(run);
      }
      solved = run.solve(set.number);
      master.unscale_solution();
      const DVector direction = master.u;
      const double merit = nlupdate(run, direction, f0, step == 1);
      measure::get_range(problem, problem.solution());
      error = convergence(run, direction);
      if (2 * step > limit) least_late_error = std::min(least_late_error, error);
      if (step == 1)
        problem.job.debug_print("NEWTON STEP %d/%d NORM=%g\n", step, limit, merit);
      else
        problem.job.debug_print("NEWTON STEP %d XNORM=%g RESNORM=%g %s\n", step, error, merit,
                                master.label.c_str());
      steps.report(step, error);
      if (run.stopped_above(stop_grids) || (step > 1 && error <= kStopShare * controls.xerrlim))
        break;
    }
  } catch (RTException& fault) {
    // After the first step, an exponential that overflows is a solution that the steps have
    // driven far beyond any that the problem has.
    if (steps_taken > 1 && fault.category == stop_parse &&
        fault.message.starts_with("Argument of EXP is too large"))
      fault.message.append("\n").append(kGrewWithoutBound);
    throw;
  }
  if (const auto modes = level_stayed_free(run, start.unbalanced); !modes.empty())
    refuse_free_level(problem, master, modes);
  // No level balances the sources, and the steps found no shape that does: each finer mesh
  // would only repeat them.
  if (error > controls.xerrlim && !start.at_no_level.empty() && problem.job.stop_level <= 0)
    refuse_unbalanced_levels();
  // Also when the linear solver failed: with no solution to approach, the systems of the late steps
  // are seldom solvable either.
  if (steps_taken == limit && limit >= kStepsToJudge &&
      least_late_error > kUnsettledFactor * controls.xerrlim && problem.job.stop_level <= 0)
    run.newton_unsettled = true;
  return solved && error <= controls.xerrlim;
}

}  // namespace quorvex::cgsolve
