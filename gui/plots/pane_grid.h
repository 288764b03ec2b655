// Where the panes of a page go: a grid of equal 4:3 cells for the current group, and one pane
// maximised over the whole area. No window is touched here.
#pragma once

#include "baselib/vectors/points.h"

namespace quorvex::gui {

/// A pane's place in its panel, in pixels.
struct PaneBox {
  int x = 0, y = 0, width = 0, height = 0;

  bool operator==(const PaneBox&) const = default;
};

struct PaneGrid {
  static constexpr int margin = 5;
  /// Extra room above each row and above the maximised pane.
  static constexpr int top_offset = 4;

  int rows = 0, columns = 0;
  /// From the top-left corner of one cell to the next.
  int x_step = 0, y_step = 0;
  int pane_width = 0, pane_height = 0;

  /// Chooses the columns that give n panes in a w x h area the largest total area; of equal
  /// choices the one with fewer columns. Returns the pane width before truncation; nothing is
  /// stored for n < 1. An area too small for any pane leaves the grid at 0 columns.
  float packpanes(int n, int w, int h);
  /// The place of the k-th visible pane, from 0, in the last packing.
  PaneBox cell(int k) const;
};

/// The 4:3 box of the maximised pane in a w x h panel.
PaneBox big_pane_box(int w, int h);

}  // namespace quorvex::gui
