// Variable-step backward differences of orders 1 to 3: the weights, the predictor, the implicit
// step over the equation sets, and the estimate of its error that chooses the next step.
//
// The levels are t(n-2), t(n-1), t(n) and t(n+1), held in `TimeState::time_levels` in that order;
// their values are the solution sets `oldest`, `older`, `previous` and `current`.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "baselib/linalg/norm_accumulator.h"
#include "engine/solve/solve_run.h"

namespace quorvex::timsolve {

using Times = std::array<double, 4>;  ///< t(n-2), t(n-1), t(n), t(n+1)
/// w0..w3: u'(n+1) = w0 u(n+1) + w1 u(n) + w2 u(n-1) + w3 u(n-2). The same layout holds the
/// coefficients c0..c3 of the error estimate.
using Weights = std::array<double, 4>;

/// The derivative weights of the polynomial through the last order + 1 levels. False, with the
/// weights beyond the order zeroed and the rest left alone, when two of those times coincide.
bool time_weights(const Times& t, int order, Weights& w);

/// h1^2 h3 times the third divided difference of the four levels; with equal steps h it is
/// (u(n+1) - 3u(n) + 3u(n-1) - u(n-2)) / 2.
Weights error_coefficients(const Times& t);

/// The value and the derivative at t(n+1) of the polynomial through the last order + 1 stored
/// levels, as weights of u(n), u(n-1) and u(n-2).
struct Extrapolation {
  std::array<double, 3> value{}, rate{};
};
Extrapolation extrapolation(const Times& t, int order);

/// The step that the error of the last one allows: `dt` (TERRLIM / error)^(1/TPOWER), and after an
/// error of 0 a step 1.3 times larger (1.1 with EXPLICIT).
double step_from_error(double dt, double error, double terrlim, int tpower, bool explicit_steps);

/// What to do after a step of `dt` whose error allows `allowed`.
struct Judgement {
  bool retry = false;
  double dt = 0;  ///< of the retry, or of the next step
};
/// `proposed` is the step that was asked for, `first_try` whether no retry came before, `limit`
/// the largest step allowed (0 for none).
Judgement judge_step(double allowed, double dt, double proposed, bool first_try,
                     bool explicit_steps, double limit);

/// The largest change of a cell's size, relative to its size before; and that cell.
struct VolumeChange {
  double change = 0;
  int cell = 0;
};

enum class StepResult { solved, solve_failed, large_error };

/// The largest single error of the last estimate: of a cell ('C') or a global variable ('G').
struct MaxError {
  char kind = 'x';
  int variable = 0, entity = 0;
  double value = 0;
  DPoint3 position{};

  void reset() { *this = {}; }
  /// `where()` gives the position; it is asked for only when `error` is the largest so far.
  template <class Where>
  void keep_max(char of_kind, int of_variable, int at, double error, Where where) {
    if (error > value) *this = {of_kind, of_variable, at, error, where()};
  }
};

/// The state of one time-dependent run, on the job thread. It owns the system and the
/// accumulators of the per-variable norms.
class TimeRun : public SolveRun {
 public:
  TimeRun(PDEData& of, SolveHooks& with);

  const Controls& controls;
  SolutionSet& current;
  std::vector<NormAccumulator> norms;  ///< per variable and global, from 1
  Weights weights{};
  int time_order = 0;      ///< of the last weights computed
  double previous_dt = 0;  ///< of the last accepted step
  double proposed_dt = 0;
  double initial_dt = 0;
  /// The first step taken, which a time to land on may make shorter than `initial_dt`; the halt
  /// threshold is a share of it.
  double first_dt = 0;
  int steps_taken = 0;
  int newton_count = 1;  ///< iterations of a nonlinear set in one step
  DVector proposals;     ///< the last five of `check_dt`
  MaxError max_error;
  double combined_error = 0;  ///< of the last estimate, relative to the variables' scales

  SolutionSet& level(int which) { return problem.solution_sets[which]; }
  double t(int k) const { return problem.time_levels[k]; }
  double& t(int k) { return problem.time_levels[k]; }
  /// TERRLIM / 1000, or with CHECK_SS TERRLIM / CHANGELIM: the weight of a variable whose equation
  /// has no time derivative, relative to one whose equation has.
  double steady_weight(int variable) const;

  // The levels and their derivatives.
  void compute_weights(int order);
  /// Every time derivative of the current set from the levels; order 0 sets them to 0.
  void set_udot(int order);
  /// Start values of the current set for the next step.
  void guess_u(int order);
  /// Level n-1 takes the current derivatives of the unknowns without an initial derivative.
  void reset_dtinit();
  /// n-2 <- n-1 <- n <- current, by moving storage; the current set starts as a copy of level n.
  void timeshift(bool move);
  /// Sizes every level to the mesh.
  void size_time();
  /// Node positions from the mesh-coordinate variables of a set.
  void move_nodes(const SolutionSet& set);

  /// One implicit step to t(n+1) of the given order.
  StepResult step(int order, double plot_floor);
  /// The step that the error of the last one allows; fills `rms_terror` and `max_terror`.
  double check_dt();
  /// Takes a step of at most `proposed`, retrying with smaller ones until its error is acceptable;
  /// returns the step proposed for the next one.
  double controlstep(double proposed);
  /// Ends the run when the step has become too small.
  void check_halt_dt() const;
  /// Ends the run when many steps in a row have carried it almost no time onward, against the time
  /// it has run, and as many more have done the same while changing no value to speak of: steps
  /// that crawl so would not reach the end in any time there is. A solution that crawls because
  /// it moves fast, such as a long ringing, is left to run.
  void check_progress();
  /// The largest change of any value in the step just accepted, against its variable's scale.
  double largest_step_change() const;
  int crawl_steps = 0;         ///< steps accepted since `crawl_start`
  double crawl_start = 0;      ///< the time at which they began
  bool crawl_watched = false;  ///< the window before this one crawled: this one's changes count
  double crawl_change = 0;     ///< the largest step change of this window, when watched
  /// Where the last accepted level is largest, against each variable's scale: a line for the
  /// messages of steps that have collapsed or stalled, empty without field variables.
  std::string largest_value_text() const;
  VolumeChange volume_change(const Vector<DPoint3>& before, const Vector<DPoint3>& after) const;

  /// The current set and the nodes as they were at t(n).
  void restore_step();
  /// The retry line of the run log.
  void log_retry() const;

  /// Node positions and curved-side offsets before the step, for MOVING.
  Vector<DPoint3> nodes_before, bulges_before;

 private:
  StepResult gearstep(double plot_floor);
  bool tsolve(int set);
  void solver_limits();
  /// An estimate of the last step's error per variable (the combination `c` of the levels).
  void estimate_field(const Weights& c, SolutionSet& out) const;

  /// What placing the cells' rule points gives the error estimate, kept while the mesh stays:
  /// each cell's weights, their sum and its coefficient numbers, and the basis values at the rule
  /// points, which the cells share when their bases need no edge factors.
  struct EstimatePoints {
    long revision = -1;  ///< of the mesh they were taken from, or found unusable for
    bool usable = false;
    int points = 0, functions = 0;
    std::vector<double> shapes;     ///< `functions` per rule point
    std::vector<double> weights;    ///< `points` per cell
    std::vector<double> measures;   ///< per cell, the sum of its weights
    std::vector<int> coefficients;  ///< `functions` per cell
    std::vector<char> shared;       ///< per cell: its basis values are those of `shapes`
  };
  /// Starts keeping the estimate's points for the mesh as it is, with the basis values of its
  /// first cell. False, keeping none, when the mesh moves or the cells cannot share them.
  bool begin_estimate_points();
  /// Keeps what the estimate's placement of a cell gave; safe on several threads at once.
  void keep_estimate_points(int cell, Evaluator& evaluator);
  EstimatePoints estimate_points_;

  int mapped_set_ = 0;
};

}  // namespace quorvex::timsolve
