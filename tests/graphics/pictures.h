#pragma once

#include <array>
#include <cmath>
#include <numbers>

#include "graphics/fdrawing.h"
#include "graphics/surface_plot.h"

namespace quorvex {

/// The polygons that a list fills, in window fractions, each with its brush colour.
struct Fill {
  int colour;
  std::vector<DPoint> points;

  double area() const {
    double sum = 0;
    for (std::size_t i = 0; i < points.size(); ++i)
      sum += cross(points[i], points[(i + 1) % points.size()]);
    return std::fabs(sum / 2);
  }
  bool covers(DPoint p) const {
    bool inside = false;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const DPoint a = points[i], b = points[(i + 1) % points.size()];
      inside ^= (a.y > p.y) != (b.y > p.y) && p.x < a.x + (b.x - a.x) * (p.y - a.y) / (b.y - a.y);
    }
    return inside;
  }
};

inline std::vector<Fill> fills_of(const DrawList& list) {
  std::vector<Fill> fills;
  int brush = 0;
  for (OpReader ops = list.reader(); const auto op = ops.next();) {
    if (op->code == DLcolorop) brush = op->low(0);
    if (op->code != DLpolyfill) continue;
    fills.push_back({brush, {}});
    for (int i = 0; i < op->count(); i += 2)
      fills.back().points.push_back({op->real(i), op->real(i + 1)});
  }
  return fills;
}

/// Calls face(corners, middles) for each of the 8 n^2 six-node faces of a sphere made by inflating
/// an octahedron. Mid-node k lies opposite corner k; the corners turn so that the right-hand
/// normal points inward.
template <class Face>
void for_each_sphere_face(DPoint3 centre, double radius, int n, const Face& face) {
  for (int octant = 0; octant < 8; ++octant) {
    const DPoint3 sign{octant & 1 ? -1.0 : 1.0, octant & 2 ? -1.0 : 1.0, octant & 4 ? -1.0 : 1.0};
    const auto point = [&](DPoint p) {
      const DPoint3 v{sign.x * p.x, sign.y * p.y, sign.z * (n - p.x - p.y)};
      return centre + radius * v / norm(v);
    };
    const auto triangle = [&](DPoint a, DPoint b, DPoint c) {
      if (sign.x * sign.y * sign.z > 0) std::swap(b, c);
      face(std::array{point(a), point(b), point(c)},
           std::array{point((b + c) / 2), point((c + a) / 2), point((a + b) / 2)});
    };
    for (double i = 0; i < n; ++i)
      for (double j = 0; i + j < n; ++j) {
        triangle({i, j}, {i + 1, j}, {i, j + 1});
        if (i + j + 1 < n) triangle({i + 1, j}, {i + 1, j + 1}, {i, j + 1});
      }
  }
}

/// Adds a sphere of 8 n^2 six-node faces, made by inflating an octahedron.
inline void add_sphere(SurfacePlot& surface, DPoint3 centre, double radius, int n, int colour) {
  for_each_sphere_face(centre, radius, n, [&](const auto& corners, const auto& middles) {
    surface.add_face6(surface.add_node(corners[0]), surface.add_node(corners[1]),
                      surface.add_node(corners[2]), surface.add_midnode(middles[0]),
                      surface.add_midnode(middles[1]), surface.add_midnode(middles[2]), colour);
  });
}

inline void show(SurfacePlot& surface, FDrawing& drawing, double polar, double azimuth) {
  Viewpoint view;
  view.set_degrees(azimuth, polar);
  surface.build_normals();
  surface.set_axis_names("X", "Y", "Z");
  drawing.select_list(GridList);
  drawing.set_box3d(surface.box, {}, true, true, 1.1);
  surface.show_3d_surface(drawing, view, true);
  drawing.swap_redraw();
}

inline void draw_painted_contours(FDrawing& drawing, TextRef title) {
  const auto f = [](DPoint p) { return 2e-3 * std::sin(3 * p.x) * std::cos(2 * p.y); };
  DVector levels;
  nice_levels(10, levels, true, false, -2e-3, 2e-3);
  drawing.select_list(GridList);
  drawing.frame_axes({0, 0, 2, 2}, {}, true, "X", "Y");
  drawing.clipwin(drawing.frame_box());
  constexpr double h = 0.1;
  for (int i = 0; i < 20; ++i)
    for (int j = 0; j < 20; ++j) {
      const DPoint a{i * h, j * h}, c = a + DPoint{h, h};
      for (DPoint b : {DPoint{c.x, a.y}, DPoint{a.x, c.y}})
        drawing.paint_triangle(a, b, c, levels, false, f(a), f(b), f(c));
    }
  drawing.unclip();
  drawing.title(title);
  drawing.select_list(LabelList);
  drawing.painted_legend(levels, {.captions = {"u"}, .min = -2e-3, .max = 2e-3});
  drawing.swap_redraw();
}

inline void draw_logarithmic_curves(FDrawing& drawing) {
  drawing.style.set_axis_style(TickStyle::grid_outside);
  drawing.select_list(GridList);
  drawing.frame_axes({0, 1e-3, 5000, 1}, {.y = true}, false, "time", "amplitude");
  DPointVector labels;
  DVector levels;
  for (int k = 1; k <= 3; ++k) {
    DVector x, y;
    for (int i = 0; i <= 50; ++i) x.push(100.0 * i);
    for (double t : x) y.push(std::exp(-k * t / 2200));
    drawing.pencolor(drawing.style.level_colour(k, 3));
    drawing.curve(x, y, labels, std::string(1, level_letter(k)));
  }
  drawing.select_list(LabelList);
  log_levels(10, levels, false, 1e-3, 1);
  drawing.contour_legend(levels,
                         {.scale_each = true, .captions = {"decay"}, .min = 1e-3, .max = 1});
  drawing.swap_redraw();
}

}  // namespace quorvex
