// Adapting a computational mesh to the error measure of its cells: bisecting the cells above a
// limit and undoing earlier bisections where the error is far below it.
#pragma once

#include <string>

#include "engine/mesh/comp_mesh.h"

namespace quorvex {

/// What a refinement shows of its progress, and how the user stops it. The defaults show nothing
/// and never stop.
class RefineObserver {
 public:
  virtual ~RefineObserver() = default;
  virtual void start_progress(const std::string& /*phase*/, int /*total*/) {}
  virtual void update_progress(int /*position*/) {}
  virtual void increment_progress(int /*steps*/) {}
  virtual void idle_progress() {}
  /// The elapsed-time display and the stop test; may throw the user's stop.
  virtual void tick() {}
  /// A "Timing: " line, only when timing is on.
  virtual void timing(const std::string& /*line*/) {}

  static RefineObserver& none();
};

struct RefineSettings {
  /// The share of dead cells, or nodes, beyond which a mesh that merged is compacted.
  double deadshare = 0;
  /// Nesting of the neighbour-first refinement of tetrahedra.
  int split_nest = 2;
  bool timing = false;
};

namespace CompRefine {

/// Merges cells whose error is below `merge_threshold` (when `merge`), then splits those above
/// `split_threshold`, pass after pass while splitting goes on and the live cells do not exceed
/// `cell_limit`. Returns the number of merges plus the number of splits.
int refine(CompMesh& mesh, int cell_limit, bool merge, double split_threshold,
           double merge_threshold, const RefineSettings& settings = {},
           RefineObserver& observer = RefineObserver::none());
/// The live cells above the split threshold, and those not above it but below the merge threshold.
int count_splits(const CompMesh& mesh, double split_threshold, double merge_threshold);

// Undoing the latest bisection of a cell, when every cell it made has an error of at most the
// threshold. Each returns the number of merges.
int try_merge1(CompMesh& mesh, int cell, double threshold);
/// Two when four triangles were joined, or a pair together with its periodic image.
int try_merge2(CompMesh& mesh, int cell, double threshold);
/// The number of tetrahedron pairs joined.
int try_merge3(CompMesh& mesh, int cell, double threshold);

}  // namespace CompRefine
}  // namespace quorvex
