#pragma once

#include "graphics/drawing.h"

namespace quorvex {

/// The drawing of a running job's plot. An engine thread draws, then publishes the picture; with a
/// pane bound that shows it, and without one it is there to be written or exported.
class FDrawing : public Drawing {
 public:
  explicit FDrawing(const PaneGeometry& geometry = {}) : Drawing(geometry) {}
  FDrawing(PlotPane* pane, const PaneGeometry& geometry) : Drawing(geometry) { connect(pane); }

  /// Replaces the picture with what has been drawn since, or adds that to it. With a pane bound
  /// neither waits for the main thread.
  void swap_redraw();
  void merge_redraw();

  void explode();
  void implode();
  void exportplot(const std::string& name, PictureFormat format, int width, int pen_width) override;

  void contour_legend(const DVector& levels, Legend legend);
  void painted_legend(const DVector& levels, Legend legend);
};

}  // namespace quorvex
