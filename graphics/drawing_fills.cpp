#include <algorithm>

#include "graphics/drawing.h"

namespace quorvex {
namespace {

/// A piece of a triangle cut by levels: five corners at most, and room to close it.
template <class Point>
struct Piece {
  std::array<Point, 8> points;
  std::size_t count = 0;

  void push(const Point& p) {
    if (count < points.size()) points[count++] = p;
  }
  std::span<const Point> span() const { return {points.data(), count}; }
};

}  // namespace

void Drawing::fill_triangle(DPoint p1, DPoint p2, DPoint p3, int fill, int edge, unsigned edges) {
  colors(fill, fill);
  polyfill(std::array{p1, p2, p3, p1});
  if (edges == 0) return;
  colors(edge, fill);
  if (edges & kEdge23) line(p2, p3);
  if (edges & kEdge31) line(p3, p1);
  if (edges & kEdge12) line(p1, p2);
}

void Drawing::fill_triangle6(DPoint p1, DPoint q1, DPoint p2, DPoint q2, DPoint p3, DPoint q3,
                             int fill, int edge, unsigned edges) {
  const std::array outline{p1, q1, p2, q2, p3, q3, p1};
  colors(edge, fill);
  polyfill(outline);
  if (edges == 0) return;
  colors(edge, fill);
  if (edges == kAllEdges) return poly(outline);
  if (edges & kEdge12) triangle(p1, q1, p2);
  if (edges & kEdge23) triangle(p2, q2, p3);
  if (edges & kEdge31) triangle(p3, q3, p1);
}

void Drawing::paint_triangle(DPoint p1, DPoint p2, DPoint p3, const DVector& levels,
                             bool no_fill_below, double z1, double z2, double z3) {
  const int n = levels.size();
  if (n == 0) return;
  const auto fill_band = [&](int band, const Piece<DPoint>& piece) {
    const int colour = style.level_colour(band, n - 1);
    colors(colour, colour);
    polyfill(piece.span());
  };

  // Bands are cut off from the top; z holds the value.
  Piece<DPoint3> rest{{{{p1.x, p1.y, z1}, {p2.x, p2.y, z2}, {p3.x, p3.y, z3}}}, 3};
  const auto top = std::upper_bound(levels.begin(), levels.end(), std::max({z1, z2, z3}));
  for (int i = std::max(1, static_cast<int>(top - levels.begin())); i >= 1 && rest.count; --i) {
    const double level = levels[i];
    Piece<DPoint> above;
    Piece<DPoint3> below;
    DPoint3 previous = rest.span().back();
    for (const DPoint3& v : rest.span()) {
      if ((v.z > level) != (previous.z > level)) {
        const DPoint crossing = (v + (previous - v) * ((v.z - level) / (v.z - previous.z))).xy();
        above.push(crossing);
        below.push({crossing.x, crossing.y, level});
      }
      v.z > level ? above.push(v.xy()) : below.push(v);
      previous = v;
    }
    if (above.count && i < n) {
      above.push(above.points[0]);
      fill_band(i, above);
    }
    rest = below;
  }
  if (no_fill_below || !rest.count) return;
  Piece<DPoint> lowest;
  for (const DPoint3& v : rest.span()) lowest.push(v.xy());
  fill_band(1, lowest);
}

}  // namespace quorvex
