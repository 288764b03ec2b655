#include <algorithm>
#include <cmath>
#include <numbers>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/errors.h"
#include "graphics/arc_steps.h"
#include "graphics/drawing.h"

namespace quorvex {

/// An axis runs along the box edge from one corner to another (numbered from 1), with its ticks
/// pointing away from a third.
struct Drawing::BoxAxis {
  int from, to, inward;
  bool right_aligned;
  bool descending;
};

double Drawing::set_box3d(const Bounds& data, LogFlags log, bool equal_xy, bool equal_z,
                          double bloat) {
  Bounds& box = space_.box = data;
  space_.log = {log.x && box.min.x > 0, log.y && box.min.y > 0, log.z && box.min.z > 0};
  log = space_.log;
  for (int axis = 1; axis <= 3; ++axis) {
    if (!(log.bits() >> (axis - 1) & 1)) continue;
    box.min[axis] = std::log(box.min[axis]);
    box.max[axis] = std::log(box.max[axis]);
  }
  adjust_bounds(box);
  for (int axis : {1, 2})
    if (!(box.extent[axis] > 0))
      trap(format_text("BAD %s-Coordinate Range(%g,%g) in 3D Plot", axis == 1 ? "X" : "Y",
                       box.min[axis], box.max[axis]));

  DPoint3 scale = box.extent, half = box.extent * (bloat / 2);
  if (!(box.extent.z > 1e-37)) {
    half.z = 0.001 * std::max(scale.x, scale.y);
    scale.z = 2 * half.z;
  }
  if (equal_xy && log.x == log.y) scale.x = scale.y = std::max(scale.x, scale.y);
  if (equal_z && log.z == log.x) {
    if (scale.x > scale.z)
      scale.z = scale.x;
    else
      scale.x = scale.y = scale.z;
  }
  space_.scale = scale;
  space_.equal_z = equal_z;
  space_.bloat = bloat;
  for (int k = 0; k < 8; ++k)
    space_.corners[k] =
        box.centre + DPoint3{k % 4 == 1 || k % 4 == 2 ? half.x : -half.x,
                             k % 4 >= 2 ? half.y : -half.y, k >= 4 ? half.z : -half.z};

  const double radius = std::hypot(half.x / scale.x, half.y / scale.y, half.z / scale.z);
  const double reach = radius * bloat;
  data_range_ = frame_ = {-reach, -reach, reach, reach};
  label_seed_ = 1;
  return -radius;
}

void Drawing::set_view3d(Viewpoint& view) {
  view.resolve(space_.box);
  view.place_eye(space_.box, space_.equal_z);
  space_.rotation = {};
  space_.rotation.rotate_z(view.azimuth + std::numbers::pi / 2);
  space_.rotation.rotate_x(view.polar - std::numbers::pi / 2);

  Transform4 to_unit_box;
  to_unit_box.shift_origin(space_.box.centre.x, space_.box.centre.y, space_.box.centre.z);
  to_unit_box.scale(1 / space_.scale.x, 1 / space_.scale.y, 1 / space_.scale.z);
  space_.projection = space_.rotation;
  space_.projection.compose(to_unit_box);
  space_.projection.viewer_distance = view.factor;
}

DPoint Drawing::project3(DPoint3 p, LogFlags log) const {
  if (log.x) p.x = std::log(p.x);
  if (log.y) p.y = std::log(p.y);
  if (log.z) p.z = std::log(p.z);
  DPoint seen;
  space_.projection.project(seen, p);
  return seen;
}

DRect Drawing::project3(const DRect3& box) const {
  const DPoint p = project3(DPoint3{box.xmin, box.ymin, box.zmin});
  const DPoint q = project3(DPoint3{box.xmax, box.ymax, box.zmax});
  return {p.x, p.y, q.x, q.y};
}

void Drawing::poly3(std::span<const DPoint3> points) {
  for (const DPoint3& p : points) &p == points.data() ? move3(p) : draw3(p);
}

void Drawing::poly3(std::span<const DPoint> points, double z) {
  for (const DPoint& p : points) &p == points.data() ? move3({p.x, p.y, z}) : draw3({p.x, p.y, z});
}

void Drawing::poly3(const DVector& x, const DVector& y, double z) {
  DVector heights(x.size());
  heights.fill(z);
  poly3(x, y, heights);
}

void Drawing::poly3(const DVector& x, const DVector& y, const DVector& z) {
  if (x.size() < 2 || y.size() < x.size() || z.size() < x.size()) return;
  move3({x[1], y[1], z[1]});
  for (int i = 2; i <= x.size(); ++i) draw3({x[i], y[i], z[i]});
}

void Drawing::arc3(DPoint start, double z, double a, double b, double angle, double sweep,
                   const DRect* clip) {
  if (!clip) move3({start.x, start.y, z});
  for_each_arc_step(start, a, b, angle, sweep, 1e300, 0, [&](DPoint from, DPoint to) {
    if (!clip)
      draw3({to.x, to.y, z});
    else if (!(clip->clip_segment(from, to, from, to) & kClipOutside))
      line3z(from, to, z);
  });
}

void Drawing::draw_box3d(const Bounds& data, TextRef x_name, TextRef y_name, TextRef z_name,
                         bool no_ticks) {
  static constexpr int kEdges[12][2] = {{1, 2}, {2, 3}, {3, 4}, {4, 1}, {1, 5}, {2, 6},
                                        {3, 7}, {4, 8}, {5, 6}, {6, 7}, {7, 8}, {8, 5}};
  // The x, y and z axes, by the corner nearest to the viewer.
  static constexpr BoxAxis kAxes[8][3] = {
      {{4, 3, 8, true, false}, {3, 2, 7, false, true}, {8, 4, 7, true, true}},
      {{4, 3, 8, false, false}, {1, 4, 5, true, false}, {5, 1, 8, true, true}},
      {{2, 1, 6, true, true}, {1, 4, 5, false, false}, {6, 2, 5, true, true}},
      {{2, 1, 6, false, true}, {3, 2, 7, true, true}, {7, 3, 6, true, true}},
      {{1, 2, 4, false, false}, {4, 1, 3, true, true}, {8, 4, 7, true, true}},
      {{1, 2, 4, true, false}, {2, 3, 1, false, false}, {5, 1, 8, true, true}},
      {{3, 4, 2, false, true}, {2, 3, 1, true, false}, {6, 2, 5, true, true}},
      {{3, 4, 2, true, true}, {4, 1, 3, false, true}, {7, 3, 6, true, true}}};

  DPoint seen[8];
  double depth[8];
  for (int k = 0; k < 8; ++k) depth[k] = space_.projection.project(seen[k], space_.corners[k]);
  const int nearest = 1 + static_cast<int>(std::ranges::min_element(depth) - depth);
  pencolor(style.colours.frame);
  for (const auto& [a, b] : kEdges)
    if (a != nearest && b != nearest) line(seen[a - 1], seen[b - 1]);
  txcolor(style.colours.text);
  const TextRef names[] = {x_name, y_name, z_name};
  for (int d = 0; d < 3; ++d)
    box3d_axis(kAxes[nearest - 1][d], names[d], data.min[d + 1], data.max[d + 1], no_ticks);
}

void Drawing::box3d_axis(const BoxAxis& axis, TextRef name, double low, double high,
                         bool no_ticks) {
  const DPoint3 a = space_.corners[axis.from - 1], b = space_.corners[axis.to - 1];
  const DPoint3 tick = 0.05 * (a - space_.corners[axis.inward - 1]);
  if (!name.empty()) {
    const DPoint along = project3(b) - project3(a);
    const double degrees = std::atan2(along.y, along.x) * 180 / std::numbers::pi;
    labelfont(std::isfinite(degrees) ? static_cast<int>(degrees) : 0);
    txcenter(0.5, 1);
    text3((a + b) / 2 + tick, name);
  }
  if (no_ticks) return;
  sizedfont(style.text_size + 5, 0);
  txcenter(axis.right_aligned ? 1 : 0, 0.5);
  const double inset = (space_.bloat - 1) / 2;
  for (bool first : {true, false}) {
    const DPoint3 foot = a + (first ? inset : 1 - inset) * (b - a);
    text3(foot + tick, real_text(6, true, false, first == axis.descending ? high : low));
    line3(foot, foot + tick);
  }
}

void Drawing::draw_orientation(double distance, double polar, double azimuth) {
  // clang-format off
  static constexpr DPoint3 kFarEdges[] = {{0, 1, 1}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {1, 0, 1},
      {1, 1, 1}, {0, 1, 1}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {1, 1, 0}};
  static constexpr DPoint3 kArrowX[] = {{0, 0, 0}, {1, 0, 0}, {1, -0.05, 0}, {1.15, 0.025, 0},
      {1, 0.1, 0}, {1, 0.05, 0}, {0.05, 0.05, 0}};
  static constexpr DPoint3 kArrowY[] = {{0, 0, 0}, {0, 1, 0}, {-0.05, 1, 0}, {0.025, 1.15, 0},
      {0.1, 1, 0}, {0.05, 1, 0}, {0.05, 0.05, 0}};
  static constexpr DPoint3 kArrowZ[] = {{0, 0, 0}, {0, 0, 1}, {-0.035, -0.035, 1},
      {0.018, 0.018, 1.15}, {0.07, 0.07, 1}, {0.035, 0.035, 1}, {0, 0.035, 0.035}};
  // clang-format on
  Viewpoint view{distance, azimuth, polar};
  set_box3d({{0, 0, 0}, {1, 1, 1}}, {}, true, false, 1.1);
  set_window(frame_, false);
  set_view3d(view);
  pencolor(Palette::gray75);
  poly3(kFarEdges);
  pencolor(Palette::black);
  poly3(kArrowX);
  poly3(kArrowY);
  pencolor(Palette::blue);
  poly3(kArrowZ);
  pencolor(Palette::red);
  for (DPoint3 foot : {DPoint3{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}})
    line3({0.5, 0.5, 1}, foot);
}

}  // namespace quorvex
