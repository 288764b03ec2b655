// What the drawings of the value plots share: the range rule, the fallback of logarithmic axes
// that cannot apply, and the legend of a plot.
#pragma once

#include <cstdio>

#include "engine/plot/plot_kinds.h"

namespace quorvex::plot {

/// The bit of `logflags` for the value axis: y for line plots, z for the others.
int value_log_bit(const Plot& plot);
bool value_log(const Plot& plot);

/// Widens the range to its data and to at least a ten-thousandth of its size, and returns the level
/// count to use.
int set_range(PlotWork& plot, ValueRange& range, int n);

/// Clears the log flags of the first t axes (x, y, z) whose lower value is not positive, with a
/// warning unless the run asks nothing.
void check_logs(PlotWork& plot, int t, double x, double y, double z);

/// The source box scaled about its centre.
DRect scale_box(const DRect& box, double factor);

/// A legend with the plot's captions.
Legend legend_of(const PlotWork& plot, bool extremes, bool log, int column, double min, double max);

/// `contour_plot`, with the points of every line written to the trace file when it is not null.
void contour_plot_traced(PlotWork& plot, PlotGrid& grid, const DRect& window, ValueRange& range,
                         const DVector& values, const DVector& levels, int nlevels, bool second,
                         std::FILE* trace);

/// The request's log flags for the drawing calls.
inline LogFlags log_flags(const PlotWork& plot) {
  return LogFlags::from_bits(static_cast<unsigned>(plot.request.logflags));
}

}  // namespace quorvex::plot
