// The outline of an extruded domain, as the status pane shows it before the volume is meshed.
#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>

#include "baselib/runtime/trace.h"
#include "engine/plot/domain_pictures.h"

namespace quorvex::plot {
namespace {

bool finite_line(const std::vector<DPoint3>& points) {
  return std::ranges::all_of(points, [](const DPoint3& p) { return std::isfinite(p.z); });
}

}  // namespace

DomainOutline outline_3d(const quorvex::domain& plan, int surfaces, const SurfaceHeight& height) {
  TraceScope trace{"doplot3d::outline_3d"};
  DomainOutline outline;
  outline.surfaces = surfaces;
  const auto add = [&](int surface, std::vector<DPoint3> points) {
    for (const DPoint3& p : points) check_bounds(outline.box, p);
    outline.lines.push_back({surface, std::move(points)});
  };
  // An upright edge once, however many edges and patches meet at its joint.
  std::set<std::tuple<int, double, double>> uprights;
  for (int s = 1; s <= surfaces; ++s) {
    for (int e = 1; e <= plan.edges.size(); ++e) {
      const edge& line = plan.edges[e];
      if (!line.live()) continue;
      const std::vector<DPoint3> plan_points = line.polyline();
      std::vector<std::vector<DPoint3>> lifted;
      for (int patch : {line.left_patch, line.right_patch}) {
        if (patch <= 0) continue;
        std::vector<DPoint3> points = plan_points;
        for (DPoint3& p : points) p.z = height(s, patch, {p.x, p.y, 0});
        // Where the surface has the same height on both sides the edge is drawn once.
        if (!finite_line(points) || std::ranges::find(lifted, points) != lifted.end()) continue;
        lifted.push_back(points);
        add(s, std::move(points));
        if (s == surfaces) continue;
        for (int joint : {line.joint1, line.joint2}) {
          const DPoint3& at = plan.joints[joint].position;
          const double low = height(s, patch, {at.x, at.y, 0});
          const double high = height(s + 1, patch, {at.x, at.y, 0});
          if (!std::isfinite(low) || !std::isfinite(high) || low == high) continue;
          if (uprights.insert({joint, low, high}).second)
            add(s, {{at.x, at.y, low}, {at.x, at.y, high}});
        }
      }
    }
  }
  return outline;
}

void domain_picture_3d(const DomainOutline& outline, Drawing& drawing, Viewpoint& view,
                       const AxisNames& names) {
  TraceScope trace{"doplot3d::domain_picture_3d"};
  if (outline.box.empty()) return;
  Bounds box = outline.box;
  adjust_bounds(box);
  drawing.set_box3d(box, {}, true, true, 1.1);
  drawing.set_window(drawing.frame_box(), true);
  drawing.set_view3d(view);
  drawing.pencolor(Palette::black);
  drawing.draw_box3d(box, names[0], names[1], names[2]);
  for (const DomainOutline::Line& line : outline.lines) {
    drawing.pencolor(drawing.style.level_colour(line.surface, outline.surfaces));
    drawing.poly3(line.points);
  }
}

}  // namespace quorvex::plot
