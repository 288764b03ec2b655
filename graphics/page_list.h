#pragma once

#include <array>
#include <cstdio>

#include "graphics/draw_list.h"

namespace quorvex {

/// The version of the plot files that this program writes, and of all live pictures.
constexpr int kPlotVersion = 7;

/// The layers of a plot, in the order in which they are replayed.
enum ListNumber : int { PlotList, GridList, LabelList };

/// Where the three lists lie in a pane, in fractions of it. The default leaves a square frame and
/// a column for the legend.
struct PaneGeometry {
  float aspect = 4.0f / 3;
  std::array<SRect, 3> rectangles{
      {{0, 0, 1, 1}, {0.02f, 0.097f, 0.66f, 0.95f}, {0.6675f, 0.1f, 0.9675f, 0.93f}}};

  /// A square pane that every list fills.
  static PaneGeometry full_pane() { return {1, {{{0, 0, 1, 1}, {0, 0, 1, 1}, {0, 0, 1, 1}}}}; }
  /// From the grid and label rectangles in units of the pane's height.
  void set(float width, const SRect& grid, const SRect& label);
};

/// The three lists of one plot. Swap, merge, erase and write belong on the main thread.
class PageList {
 public:
  explicit PageList(const PaneGeometry& geometry = {}, int version = kPlotVersion);

  DrawList& operator[](ListNumber n) { return lists_[n]; }
  const DrawList& operator[](ListNumber n) const { return lists_[n]; }
  auto begin() { return lists_.begin(); }
  auto end() { return lists_.end(); }
  int version() const { return version_; }

  void swap();
  void merge();
  void erase();
  void erase_display();

  /// The lists of a plot file's slot. Reading fills the load chains; a swap then shows them.
  void write(bfilio& stream, int slot) const;
  void read(bfilio& stream, int slot);
  /// Passes over the stored lists of a slot; false when the file ends inside them.
  static bool skip(bfilio& stream, int slot, int version);

  void outline(std::FILE* file, const char* title) const;

 private:
  std::array<DrawList, 3> lists_;
  int version_;
};

}  // namespace quorvex
