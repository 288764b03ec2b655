#include "graphics/fdrawing.h"

namespace quorvex {

void FDrawing::swap_redraw() {
  hand_over(ListTask::swap_lists);
  redraw();
}

void FDrawing::merge_redraw() {
  hand_over(ListTask::merge_lists);
  redraw();
}

void FDrawing::explode() {
  if (pane()) pane()->explode();
}

void FDrawing::implode() {
  if (pane()) pane()->implode();
}

void FDrawing::exportplot(const std::string& name, PictureFormat format, int width, int pen_width) {
  if (pane())
    pane()->export_picture(name, format, width, pen_width);
  else
    Drawing::exportplot(name, format, width, pen_width);
}

void FDrawing::contour_legend(const DVector& levels, Legend legend) {
  legend.painted = false;
  draw_legend(levels, legend);
}

void FDrawing::painted_legend(const DVector& levels, Legend legend) {
  legend.painted = true;
  draw_legend(levels, legend);
}

}  // namespace quorvex
