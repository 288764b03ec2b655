#include "engine/refine/comp_refine.h"

#include <algorithm>

#include "baselib/runtime/date_time.h"
#include "baselib/runtime/text_ref.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/core_refine.h"

namespace quorvex {

RefineObserver& RefineObserver::none() {
  static RefineObserver silent;
  return silent;
}

namespace CompRefine {
namespace {

int split_cell(CompMesh& mesh, int cell) {
  switch (mesh.dimension) {
    case 1: return CoreRefine::split_cell1(mesh, cell);
    case 2: return CoreRefine2d::subdivide2(mesh, cell, true);
    case 3: return CoreRefine3d::subdivide3(mesh, cell, true);
    default: return 0;
  }
}

int try_merge(CompMesh& mesh, int cell, double threshold) {
  switch (mesh.dimension) {
    case 1: return try_merge1(mesh, cell, threshold);
    case 2: return try_merge2(mesh, cell, threshold);
    case 3: return try_merge3(mesh, cell, threshold);
    default: return 0;
  }
}

}  // namespace

int count_splits(const CompMesh& mesh, double split_threshold, double merge_threshold) {
  if (mesh.MEASURE.size() >= mesh.cells())
    return CoreRefine::count_splits(mesh, mesh.MEASURE, split_threshold, merge_threshold);
  // Cells made since the last measurement have none yet.
  DVector measures = mesh.MEASURE;
  resize_zeroed(mesh.cells(), measures);
  return CoreRefine::count_splits(mesh, measures, split_threshold, merge_threshold);
}

int refine(CompMesh& mesh, int cell_limit, bool merge, double split_threshold,
           double merge_threshold, const RefineSettings& settings, RefineObserver& observer) {
  TraceScope trace{"CompRefine::refine"};
  const auto start = elapsed_ms(0);
  const auto timing = [&](const char* phase) {
    if (settings.timing)
      observer.timing(
          format_text("Timing: %s ms=%d\n", phase, static_cast<int>(elapsed_ms(start))));
  };
  mesh.split_nest_refine = settings.split_nest;
  resize_zeroed(mesh.cells(), mesh.MEASURE);

  // No cell is worth more than a few splits at a time: after two bisections a cell's measure has
  // fallen by the square of the factor.
  const double factor = CompMesh::kSplitMeasureFactor;
  const double cap = split_threshold * 1.01 / (factor * factor);
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    mesh.CELLFLAGS[cell] &= ~(CellFlag::split | CellFlag::merged);
    mesh.MEASURE[cell] = std::min(cap, mesh.MEASURE[cell]);
  }

  int merges = 0, splits = 0;
  DVector snapshot;
  LVector order;
  for (;;) {
    snapshot = mesh.MEASURE;
    snapshot.sort_index(order);
    const int n = snapshot.size();

    for (int i = 1; merge && i <= n; ++i) {
      const int cell = order[i];
      if (snapshot[cell] > merge_threshold) break;
      if (!mesh.cell_live(cell) || mesh.CELLFLAGS[cell] & (CellFlag::split | CellFlag::merged))
        continue;
      // Earlier merges of this walk may have raised it.
      if (merge_threshold > mesh.MEASURE[cell]) merges += try_merge(mesh, cell, merge_threshold);
    }
    timing("Merge");

    observer.update_progress(0);
    int live = mesh.live_cells();
    int candidates = 0;
    for (int i = n; i >= 1 && snapshot[order[i]] >= split_threshold; --i) ++candidates;
    observer.start_progress("Refine Mesh", candidates);
    const int step = candidates / 20 + 1;

    int pass_splits = 0, looked_at = 0;
    double last_measure = 0;
    for (int i = n; i >= 1; --i) {
      const int cell = order[i];
      if (snapshot[cell] < split_threshold) break;
      last_measure = snapshot[cell];
      if (live > cell_limit) break;
      if (++looked_at % step == 0) observer.increment_progress(step);
      // A neighbour's conforming split may already have quartered it.
      if (mesh.cell_live(cell) && !(mesh.CELLFLAGS[cell] & CellFlag::merged) &&
          mesh.MEASURE[cell] > split_threshold && split_cell(mesh, cell) > 0) {
        ++pass_splits;
        ++splits;
        live = mesh.live_cells();
      }
      if (i % 256 == 0) observer.tick();
    }
    timing("Split");

    merge_threshold *= 1.5;
    observer.update_progress(candidates);
    if (pass_splits == 0 || merge_threshold > 0.5 * last_measure) break;
  }

  if (merges > 0 && (mesh.dead_cells > mesh.cells() * settings.deadshare ||
                     mesh.dead_nodes > mesh.nodes() * settings.deadshare))
    mesh.mesh_compress();
  timing("Refine");
  observer.idle_progress();
  return merges + splits;
}

}  // namespace CompRefine
}  // namespace quorvex
