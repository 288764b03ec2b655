// Lines of the linear interpolant of nodal values on a plot mesh of triangles.
#pragma once

#include <cmath>
#include <vector>

#include "engine/plot/grid/plot_mesh.h"

namespace quorvex {

using Polyline = std::vector<DPoint>;

struct ContourLines {
  std::vector<Polyline> open;    ///< those that start on a boundary or between two materials
  std::vector<Polyline> closed;  ///< the others, which end where they start
};

/// Traces the levels of one set of nodal values. Each cell's range of corner values is found once,
/// so a level visits only the cells it crosses. A node at the level counts as above it.
class ContourTracer {
 public:
  /// Both are borrowed for the tracer's life.
  ContourTracer(const PlotMesh& mesh, const DVector& values);
  ContourLines trace(double level) const;

 private:
  struct Range {
    double least = INFINITY, greatest = -INFINITY;  ///< empty for cells that are gone
  };
  const PlotMesh& mesh_;
  const DVector& values_;
  std::vector<Range> ranges_;  ///< cell c at c - 1
};

/// One level; for several levels of the same values, a ContourTracer.
ContourLines trace_contours(const PlotMesh& mesh, const DVector& values, double level);

/// Runs downhill from a point of the cell until it leaves the mesh or comes to rest.
Polyline trace_field(const PlotMesh& mesh, const DVector& values, const DPoint& start, int cell);

}  // namespace quorvex
