// What the solution drivers ask of the parts that stand above them.
#pragma once

#include <cstdint>

#include "baselib/vectors/vectors.h"

namespace quorvex {

/// The job implements it. The defaults keep the mesh as it is and show nothing.
class SolveHooks {
 public:
  virtual ~SolveHooks() = default;

  /// Adapts the mesh to its cells' `MEASURE`. Returns the number of merges and splits.
  virtual int refine(int /*cell_limit*/, bool /*merge*/, double /*split_above*/,
                     double /*merge_below*/) {
    return 0;
  }
  /// Draws the MONITORS. The drivers decide when.
  virtual void show_monitors() {}
  /// Draws the listed PLOTS, or with `monitors` the listed MONITORS, at the problem's time.
  virtual void show_plots(const NVector& /*plots*/, bool /*monitors*/) {}
  /// Writes the listed EXPORT requests.
  virtual void do_exports(const NVector& /*exports*/) {}
  /// Adds the present state to every HISTORY.
  virtual void history_point() {}
  /// Draws the small picture of the mesh.
  virtual void redraw_status() {}
  /// Fills the current solution from a restart file, if the script names one; see `importvars`.
  virtual bool import_solution() { return false; }
};

}  // namespace quorvex
