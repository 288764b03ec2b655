#include "gui/plots/pane_grid.h"

#include <cmath>

namespace quorvex::gui {

float PaneGrid::packpanes(int n, int w, int h) {
  if (n < 1) return 0;
  const float d = top_offset;
  float best_score = 0, best_unit = 0;
  int best_columns = 0, best_rows = 0;
  for (int c = 1; c <= n; ++c) {
    const int r = (n - 1) / c + 1;
    const float unit = std::fmin((static_cast<float>(w) / static_cast<float>(c) - 5) / 4,
                                 (static_cast<float>(h) / static_cast<float>(r) - 5 - d) / 3);
    const float score = unit * 12 * std::fabs(std::trunc(unit)) * static_cast<float>(n);
    if (score > best_score) {
      best_score = score;
      best_columns = c;
      best_rows = r;
      best_unit = unit;
    }
  }
  rows = best_rows;
  columns = best_columns;
  pane_height = static_cast<int>(3 * best_unit);
  pane_width = static_cast<int>(4 * best_unit);
  x_step = pane_width + 5;
  y_step = top_offset + pane_height + 5;
  return 4 * best_unit;
}

PaneBox PaneGrid::cell(int k) const {
  if (columns < 1) return {};
  const int column = k % columns, row = k / columns;
  return {margin + column * x_step, margin + row * y_step + top_offset, pane_width, pane_height};
}

PaneBox big_pane_box(int w, int h) {
  const int wide = w - 2 * PaneGrid::margin, high = h - PaneGrid::top_offset;
  PaneBox box{PaneGrid::margin, PaneGrid::margin + PaneGrid::top_offset, wide, (3 * wide) / 4};
  if (3 * wide > 4 * high) box = {box.x, box.y, (4 * high) / 3, high};
  return box;
}

}  // namespace quorvex::gui
