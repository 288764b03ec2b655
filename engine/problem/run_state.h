// The plain facts of a problem and of how far its solution has come.
#pragma once

#include <array>
#include <mutex>
#include <string>

#include "baselib/vectors/vectors.h"
#include "engine/expr/solution_set.h"
#include "engine/expr/tree.h"
#include "engine/expr/variable.h"
#include "engine/problem/record_list.h"

namespace quorvex {

/// What kind of problem the script poses, and how large it is.
struct ProblemShape {
  int dimension = 2;
  int order_in_force = 3;
  int geometry_order = 1;     ///< 2 when cells are curved
  bool mixed_orders = false;  ///< some variable runs below `order_in_force`
  int region_count = 0;       ///< compartments of the built domain
  int equation_count = 0;

  bool time_dependent = false;
  bool staged_time = false;  ///< each stage is a run through time
  bool lagrangian = false;
  bool has_contacts = false;         ///< some boundary has a CONTACT condition
  bool wants_space_errors = false;   ///< the script reads SPACE_ERROR
  bool imported_boundaries = false;  ///< the domain comes with a transferred mesh
  bool obj_import = false;           ///< the domain is an OBJ surface
  bool mesh_transferred = false;     ///< the script takes its mesh from a transfer file
  bool mesh_imported = false;        ///< the mesh was read, from that file or the saved one
  int stage_count_seen = 0;          ///< implied by the staged definitions so far
};

class VariableVector : public RecordList<Variable> {
 public:
  /// Returns its number.
  int new_variable(std::string name, const TextLoc& location, VariableKind kind) {
    return push(std::move(name), location, kind);
  }
};

/// Field variables are numbered first, then global ones, then one unknown per constraint, which has
/// no record. The parser keeps the counts.
struct ProblemVariables {
  VariableVector variables;
  int nvars = 0;
  int nglobals = 0;
  int nconstraints = 0;
  std::array<int, 4> mesh_motion_vars{};  ///< per coordinate the variable that moves it, or 0

  int var_count() const { return nvars + nglobals; }
  int unknown_count() const { return nvars + nglobals + nconstraints; }
};

/// Indices of `Solutions::solution_sets`.
struct Level {
  enum : int { current, previous, older, oldest, saved, count };
};

struct Solutions {
  /// The earlier levels, and time derivatives, are sized only in a time-dependent problem.
  std::array<SolutionSet, Level::count> solution_sets;
  DVector constraint_values;

  int subspace_size = 0;
  RecordList<SolutionSet> eigen_sets;  ///< `subspace_size` of them
  DVector eigenvalues;
  int current_mode = 0;  ///< that is being plotted or exported

  SolutionSet& solution() { return solution_sets[Level::current]; }
  const SolutionSet& solution() const { return solution_sets[Level::current]; }
};

/// The range and the first step are the controls `starttime`, `endtime` and `deltat`.
struct TimeState {
  TextLoc range_end;    ///< the TIME range's end as written, where a range without time is shown
  double halt_dt = -1;  ///< HALT = step; negative for none
  Tree halt_condition;
  double dt_limit = 0;     ///< LIMIT; 0 for none
  DVector critical_times;  ///< on which a step must land

  std::array<double, 4> time_levels{};  ///< t(n-2), t(n-1), t(n), t(n+1)
  double dt = 0;
  double time_weight = 0;  ///< the derivative of du/dt by the newest u; 0 in a steady solve
  int cycle = 0;

  double current_time() const { return time_levels[3]; }
  void set_current_time(double t) { time_levels[3] = t; }
};

struct ErrorState {
  int grid_number = 0;
  int regrid_limit = 0;  ///< GRIDLIMIT in force
  double rms_error = 0;
  double max_error = 0;
  double rms_terror = 0;
  double max_terror = 0;
  bool terror_is_global = false;  ///< the largest time error is that of a global variable
  double front_error = 0;
  double resolve_error = 0;
  DVector cell_errors;  ///< the last measure of each cell; kept only if `wants_space_errors`
};

/// A MESH_SPACING statement, or the reciprocal of a MESH_DENSITY one.
struct MeshSpacing {
  Tree definition;
  double value = 0;  ///< when the definition is a constant, else 0
  /// Where the script gave it: the region, path, layer and surface then current, 0 for none.
  int region = 0, loop = 0, layer = 0, surface = 0;
};

/// The MINIMIZE or MAXIMIZE section. It passes from one problem object of a job to the next.
struct OptimizerSetup {
  bool requested = false;
  bool set_up = false;  ///< the search has begun: a later parse takes `current_set`, adds nothing
  bool final_pass = false;  ///< the search has ended: this pass solves at the best set found
  Tree objective;           ///< to be minimised
  LVector parameter_ids;
  // Per parameter.
  DVector current_set;
  DVector initial_values;
  DVector scales;
  DVector lower_bounds;  ///< -1e300 without one
  DVector upper_bounds;
  LVector bounded;    ///< positions of the parameters that have bounds
  double lowest = 0;  ///< objective value over the search's present vertices
  double highest = 0;
};

/// A TABLE lookup out of range. Workers leave it for the job thread to raise.
class TableRangeError {
 public:
  /// A later call replaces an earlier one. Any thread.
  void save(int dimension, const DPoint3& point, std::string file_name, const TreeNode& node);
  bool pending() const;
  void clear();

 private:
  friend struct PDEData;

  mutable std::mutex mutex_;
  int dimension_ = 0;
  DPoint3 point_{};
  std::string file_name_;
  TextLoc location_;
};

}  // namespace quorvex
