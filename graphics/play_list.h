#pragma once

#include <vector>

#include "graphics/draw_list.h"
#include "graphics/palette.h"

namespace quorvex {

/// What every replay of display lists shares: the size of the device, the palette, and the map
/// from the current list's coordinates to device pixels, in which y runs downwards.
class PlayList {
 public:
  PlayList(int width, int height, int version, int pen_width);

  int width() const { return width_; }
  int height() const { return height_; }
  int base_pen_width() const { return base_pen_width_; }
  /// A pen width of a list in pixels, at least 1.
  int pen_pixels(int list_width) const;
  /// The colour for an index as a list of this version holds it.
  Rgb colour(int list_index) const;

  /// Makes the list current, with its zoom, and leaves the mapping in it.
  void get_replay_window(DrawList& list);
  const ReplayMapping& mapping() const { return mapping_; }
  /// The visible part of the list, in its own coordinates and on the device.
  const SRect& clip_box() const { return clip_box_; }
  const LRect& device_clip() const { return device_clip_; }

  LPoint map_point(SPoint p) const;
  /// The result has xmin at the left and ymin at the top.
  LRect map_box(const SRect& box) const;
  /// Cuts a device rectangle to the visible part; false when nothing is left.
  bool clip_rect(LRect& rect) const;
  /// The visible pieces of the polyline in an operation, mapped.
  std::vector<std::vector<LPoint>> clip_points(const DrawOp& polyline) const;
  /// The visible part of the polygon in an operation, mapped.
  std::vector<LPoint> clip_polygon(const DrawOp& polygon) const;

 private:
  int width_, height_, base_pen_width_;
  const Palette& palette_;
  int index_offset_;  ///< Old lists count colours from 0.
  ReplayMapping mapping_;
  SRect clip_box_;
  LRect device_clip_;
};

}  // namespace quorvex
