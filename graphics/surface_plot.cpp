#include "graphics/surface_plot.h"

#include <algorithm>
#include <cmath>

#include "baselib/runtime/date_time.h"
#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/thread_context.h"
#include "baselib/runtime/trace.h"

namespace quorvex {
namespace {

/// A face whose facing cosine is below this everywhere is seen from behind.
constexpr double kEdgeOn = -0.01;

DPoint3 unit(const DPoint3& v) { return norm(v) > 0 ? v / norm(v) : v; }

/// The point of space from which the projection looks.
DPoint3 viewer_of(const Transform4& projection) {
  Transform4 inverse;
  Transform4::invert(inverse, projection);
  return inverse.apply({0, projection.viewer_distance > 0 ? -projection.viewer_distance : -1e6, 0});
}

}  // namespace

void SurfacePlot::clear() {
  nodes_.clear();
  midnodes_.clear();
  faces_.clear();
}

void SurfacePlot::reserve(int nodes, int faces, int midnodes) {
  nodes_.reserve(nodes);
  faces_.reserve(faces);
  midnodes_.reserve(midnodes);
}

void SurfacePlot::set_box(const DRect3& corners) {
  reset_box();
  check_bounds(box, corners);
}

int SurfacePlot::add_node(const DPoint3& point) {
  check_bounds(box, point);
  return nodes_.push(point);
}

int SurfacePlot::add_midnode(const DPoint3& point) {
  check_bounds(box, point);
  return midnodes_.push(point);
}

void SurfacePlot::add_face6(int c1, int c2, int c3, int m1, int m2, int m3, int colour) {
  faces_.push_back({{c1, c2, c3}, {m1, m2, m3}, colour});
}

void SurfacePlot::build_normals(bool plot_arcs) {
  for (Face& face : faces_) {
    const auto corner = [&](int k) { return nodes_[face.corners[k % 3]]; };
    const auto middle = [&](int k) { return midnodes_[face.middles[k % 3]]; };
    face.normals.fill(unit(cross(corner(1) - corner(0), corner(2) - corner(0))));
    face.bent = {};
    if (!plot_arcs || face.middles[0] == 0) continue;
    for (int k = 0; k < 3; ++k)
      face.bent[k] = norm(middle(k) - (corner(k + 1) + corner(k + 2)) / 2) >
                     0.01 * norm(corner(k + 1) - corner(k + 2));
    if (std::ranges::count(face.bent, true) == 0) continue;
    for (int k = 0; k < 3; ++k)
      face.normals[k] = unit(cross(4 * middle(k + 2) - 3 * corner(k) - corner(k + 1),
                                   4 * middle(k + 1) - 3 * corner(k) - corner(k + 2)));
  }
}

void SurfacePlot::show_3d_surface(Drawing& drawing, Viewpoint& view, bool cull) {
  TraceScope trace{"SurfacePlot::show_3d_surface"};
  adjust_bounds(box);
  drawing.set_view3d(view);
  drawing.set_window(drawing.frame_box(), true);
  drawing.draw_box3d(box, names_[0], names_[1], names_[2]);
  draw_faces(drawing, cull);
}

std::vector<ProjectedFace> SurfacePlot::prepare(const Transform4& projection, bool cull) const {
  const DPoint3 viewer = viewer_of(projection);
  std::vector<ProjectedFace> shown;
  for (const Face& face : faces_) {
    ProjectedFace seen{.bent = face.bent, .colour = face.colour};
    for (int k = 0; k < 3; ++k) {
      seen.corner[k] = nodes_[face.corners[k]];
      if (seen.curved()) seen.middle[k] = midnodes_[face.middles[k]];
      seen.facing[k] = dot(unit(seen.corner[k] - viewer), face.normals[k]);
    }
    if (cull && std::ranges::max(seen.facing) <= kEdgeOn) continue;
    seen.project(projection);
    if (std::isfinite(seen.depth[0] + seen.depth[1] + seen.depth[2])) shown.push_back(seen);
  }
  return shown;
}

void SurfacePlot::draw_faces(Drawing& drawing, bool cull) const {
  TraceScope trace{"SurfacePlot::draw_faces"};
  const std::uint32_t start = elapsed_ms(0);
  const auto report = [start](const char* phase) {
    if (timing_flag) cprint("DRAW_FACES: %s = %d MS\n", phase, static_cast<int>(elapsed_ms(start)));
  };
  if (timing_flag)
    print_to(thread_context().out, "DRAW_FACES(%d)\n", static_cast<int>(faces_.size()));
  const std::vector<ProjectedFace> shown = prepare(drawing.projection(), cull);
  report("AVERAGE");
  const std::vector<int> order = painting_order(shown, drawing.projection());
  report("SORT");

  std::vector<DPoint> outline;
  for (int f : order) {
    const ProjectedFace& face = shown[f];
    if (!face.curved()) {
      const auto& [a, b, c] = face.seen_corner;
      drawing.fill_triangle(a, b, c, face.colour, Palette::black, kAllEdges);
      continue;
    }
    face.outline(drawing.projection(), outline);
    drawing.colors(face.colour, face.colour);
    drawing.polyfill(outline);
    drawing.colors(Palette::black, face.colour);
    drawing.poly(outline);
  }
  report("DRAW");
}

}  // namespace quorvex
