// Lines of the linear interpolant of nodal values on a plot mesh of triangles.
#pragma once

#include <vector>

#include "engine/plot/grid/plot_mesh.h"

namespace quorvex {

using Polyline = std::vector<DPoint>;

struct ContourLines {
  std::vector<Polyline> open;    ///< those that start on a boundary or between two materials
  std::vector<Polyline> closed;  ///< the others, which end where they start
};

/// A node at the level counts as above it.
ContourLines trace_contours(const PlotMesh& mesh, const DVector& values, double level);

/// Runs downhill from a point of the cell until it leaves the mesh or comes to rest.
Polyline trace_field(const PlotMesh& mesh, const DVector& values, const DPoint& start, int cell);

}  // namespace quorvex
