// The values of plotted functions at the nodes of a valid grid.
//
// A function is one tree per compartment: a row of `Plot::plottrees`. Each builder resets the
// range's data extremes and leaves its bounds. It returns false when a value is not finite; an
// expression that cannot be evaluated is a script error.
#pragma once

#include "engine/plot/grid/plot_grid.h"

namespace quorvex {

struct ValueRange {
  double lower = 1e300, upper = -1e300;  ///< the bounds; unset as they start
  double data_min = 1e300, data_max = -1e300;
  DPoint min_at{}, max_at{};  ///< in plot coordinates

  void reset_data() { *this = {lower, upper}; }
  /// False, and no change, when the value is not finite.
  bool widen(double value, const DPoint& at);
};

/// Values are taken a thousandth of the way into each triangle. For a matrix plot this also builds
/// the grid, and returns false for a matrix of one row or one column.
bool build_contour_data(PlotGrid& grid, DVector& values, ValueRange& range,
                        const TreeVector& function, Evaluator& evaluator);

/// One vector per node, in plot coordinates; the range is that of their lengths.
bool build_vector_data(const PlotGrid& grid, DPointVector& vectors, ValueRange& range,
                       const TreeVector& function, Evaluator& evaluator);

/// Along a path: values[function][node], in one range.
bool build_line_data(const PlotGrid& grid, DVector2& values, ValueRange& range,
                     const TreeVector2& functions, Evaluator& evaluator);

/// Where a GRID plot's two coordinate expressions put a point of the plot plane in a cell of the
/// computational mesh.
DPoint3 gridmap(const PlotGrid& grid, const DPoint& point, int cell, const TreeVector2& functions,
                Evaluator& evaluator);

/// The GRID plot of a one-dimensional problem: moves each node's x to the function's value, and
/// gives it its own number to plot. Also sets the bounds.
bool build_meshplot1(PlotGrid& grid, DVector& numbers, ValueRange& range,
                     const TreeVector& function, Evaluator& evaluator);

}  // namespace quorvex
