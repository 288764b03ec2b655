#include "graphics/play_list.h"

#include <algorithm>

#include "graphics/page_list.h"

namespace quorvex {
namespace {

/// Truncates, within a range whose sums cannot overflow.
int to_pixels(float value) {
  constexpr float kFarthest = 1 << 26;
  return value > -kFarthest ? static_cast<int>(std::min(value, kFarthest)) : -(1 << 26);
}

/// One Sutherland-Hodgman pass: keeps the part where side * (coordinate - limit) >= 0.
void clip_to_edge(std::vector<SPoint>& polygon, int axis, float limit, float side) {
  const auto inside = [=](const SPoint& p) { return side * (p[axis] - limit) >= 0; };
  if (std::ranges::all_of(polygon, inside)) return;
  std::vector<SPoint> kept;
  SPoint previous = polygon.back();
  for (const SPoint& p : polygon) {
    if (inside(p) != inside(previous)) {
      SPoint crossing = p + (previous - p) * ((limit - p[axis]) / (previous[axis] - p[axis]));
      crossing[axis] = limit;
      kept.push_back(crossing);
    }
    if (inside(p)) kept.push_back(p);
    previous = p;
  }
  polygon = std::move(kept);
}

}  // namespace

PlayList::PlayList(int width, int height, int version, int pen_width)
    : width_(width),
      height_(height),
      base_pen_width_(pen_width),
      palette_(Palette::of_version(version)),
      index_offset_(version < kPlotVersion ? 1 : 0) {}

int PlayList::pen_pixels(int list_width) const {
  return std::max(1, to_pixels(list_width * (std::max(width_, height_) / 1024.0f)));
}

Rgb PlayList::colour(int list_index) const { return palette_.get_rgb(list_index + index_offset_); }

void PlayList::get_replay_window(DrawList& list) {
  const SRect& window = list.window;
  const ZoomState& zoom = list.zoom;
  const float wide = (window.xmax - window.xmin) * width_;
  const float high = (window.ymax - window.ymin) * height_;
  const int left = to_pixels(width_ * window.xmin), bottom = to_pixels(height_ * (1 - window.ymin));
  mapping_.width = to_pixels(wide * zoom.factor);
  mapping_.height = to_pixels(high * zoom.factor);
  mapping_.x_origin = left - to_pixels(mapping_.width * zoom.origin_x);
  mapping_.y_origin = bottom + to_pixels(mapping_.height * zoom.origin_y);
  clip_box_ = {zoom.origin_x, zoom.origin_y, zoom.origin_x + zoom.size, zoom.origin_y + zoom.size};
  device_clip_ = {left, bottom - to_pixels(high), left + to_pixels(wide), bottom};
  list.mapping = mapping_;
}

LPoint PlayList::map_point(SPoint p) const {
  return {mapping_.x_origin + to_pixels(mapping_.width * p.x),
          mapping_.y_origin - to_pixels(mapping_.height * p.y)};
}

LRect PlayList::map_box(const SRect& box) const {
  const LPoint p = map_point({box.xmin, box.ymin}), q = map_point({box.xmax, box.ymax});
  return LRect{p.x, p.y, p.x, p.y}.extend(q);
}

bool PlayList::clip_rect(LRect& rect) const {
  rect = {std::max(rect.xmin, device_clip_.xmin), std::max(rect.ymin, device_clip_.ymin),
          std::min(rect.xmax, device_clip_.xmax), std::min(rect.ymax, device_clip_.ymax)};
  return rect.xmin <= rect.xmax && rect.ymin <= rect.ymax;
}

std::vector<std::vector<LPoint>> PlayList::clip_points(const DrawOp& polyline) const {
  std::vector<std::vector<LPoint>> pieces;
  for (int i = 2; i + 1 < polyline.count(); i += 2) {
    SPoint from, to;
    const unsigned cut = clip_box_.clip_segment(from, to, polyline.point(i - 2), polyline.point(i));
    if (cut & kClipOutside) continue;
    if (pieces.empty() || (cut & kClipMovedFirst)) pieces.push_back({map_point(from)});
    pieces.back().push_back(map_point(to));
  }
  return pieces;
}

std::vector<LPoint> PlayList::clip_polygon(const DrawOp& polygon) const {
  std::vector<SPoint> points;
  for (int i = 0; i + 1 < polygon.count(); i += 2) points.push_back(polygon.point(i));
  clip_to_edge(points, 1, clip_box_.xmin, 1);
  clip_to_edge(points, 1, clip_box_.xmax, -1);
  clip_to_edge(points, 2, clip_box_.ymin, 1);
  clip_to_edge(points, 2, clip_box_.ymax, -1);
  std::vector<LPoint> mapped;
  for (const SPoint& p : points) mapped.push_back(map_point(p));
  return mapped;
}

}  // namespace quorvex
