// Turning a pointer position in a pane into coordinates, from what the pane's last paint left.
#pragma once

#include <optional>

#include "baselib/vectors/points.h"
#include "graphics/draw_list.h"

namespace quorvex::gui {

/// The zoom factor beyond which a pane zooms in no further, before pixel coordinates overflow.
inline constexpr float kMaxZoom = 4096;

/// Zooms in about a point unless the factor has reached its limit; returns whether it did.
bool zoom_in(ZoomState& zoom, float x, float y);

/// What a paint leaves of the grid list: exports and printouts replay the same lists at other
/// sizes, so the pane keeps its own copy.
struct PaintedFrame {
  ReplayMapping mapping;
  PlotMap plot_map;

  /// The list coordinates (fractions of its window, with the zoom) of a pixel; none before the
  /// first paint.
  std::optional<SPoint> to_list(LPoint pixel) const;
  /// The data coordinates under a pixel inside the plot frame, through exp on logarithmic axes.
  std::optional<SPoint> data_at(LPoint pixel) const;
};

}  // namespace quorvex::gui
