#include "graphics/projected_face.h"

#include <algorithm>
#include <cmath>

namespace quorvex {
namespace {

/// The six-node map at barycentric coordinates l.
template <class Point>
Point quadratic_map(const std::array<Point, 3>& p, const std::array<Point, 3>& m,
                    const DPoint3& l) {
  return (2 * l.x - 1) * l.x * p[0] + (2 * l.y - 1) * l.y * p[1] + (2 * l.z - 1) * l.z * p[2] +
         4 * l.y * l.z * m[0] + 4 * l.z * l.x * m[1] + 4 * l.x * l.y * m[2];
}

/// The parabola from a through middle to b.
struct Side {
  DPoint start, linear, square;

  Side(DPoint a, DPoint b) : start(a), linear(b - a) {}
  Side(DPoint a, DPoint middle, DPoint b)
      : start(a), linear(4 * middle - 3 * a - b), square(2 * a + 2 * b - 4 * middle) {}
  /// The point on the side as it is drawn: straight between its quarters.
  DPoint at(double t) const {
    const double below = std::floor(4 * t) / 4, above = below + 0.25;
    return start + t * linear + (t * (below + above) - below * above) * square;
  }
  /// Adds the points after parameter from, up to parameter to. They lie at the quarters, so that
  /// neighbouring faces meet without cracks however each is cut.
  void trace(double from, double to, std::vector<DPoint>& points) const {
    for (double quarter : {0.25, 0.5, 0.75}) {
      const double t = from < to ? quarter : 1 - quarter;
      if (square != DPoint{} && (t - from) * (to - t) > 0) points.push_back(at(t));
    }
    points.push_back(at(to));
  }
  /// Where the side runs parallel to the chord, which is where it turns away from the viewer; a
  /// side that does not turn is seen whole, up to the given end.
  double turning_point(DPoint chord, double whole) const {
    const double t = -cross(linear, chord) / (2 * cross(square, chord));
    return t > 0 && t < 1 ? t : whole;
  }
};

/// Moves l so that a map with these derivatives along l.x and l.y covers the miss.
bool newton_step(DPoint3& l, DPoint along_x, DPoint along_y, DPoint miss) {
  const double determinant = cross(along_x, along_y);
  if (!(determinant * determinant > 1e-20 * dot(along_x, along_x) * dot(along_y, along_y)))
    return false;
  l.x += cross(miss, along_y) / determinant;
  l.y += cross(along_x, miss) / determinant;
  l.z = 1 - l.x - l.y;
  return true;
}

}  // namespace

void ProjectedFace::project(const Transform4& projection) {
  for (int k = 0; k < 3; ++k) {
    depth[k] = projection.project(seen_corner[k], corner[k]);
    if (curved()) projection.project(seen_middle[k], middle[k]);
  }
  const auto& [a, b, c] = seen_corner;
  box = DRect{a.x, a.y, a.x, a.y}.extend(b).extend(c);
}

DPoint3 ProjectedFace::face_point(const DPoint3& l) const {
  return curved() ? quadratic_map(corner, middle, l)
                  : l.x * corner[0] + l.y * corner[1] + l.z * corner[2];
}

std::optional<DPoint3> ProjectedFace::inside(DPoint point) const {
  const auto &p = seen_corner, &m = seen_middle;
  DPoint3 l{0, 0, 1};
  if (!newton_step(l, p[0] - p[2], p[1] - p[2], point - p[2])) return {};
  if (curved()) {
    for (int step = 0; step < 3; ++step) {
      const DPoint along_z = (4 * l.z - 1) * p[2] + 4 * (l.y * m[0] + l.x * m[1]);
      if (!newton_step(l, (4 * l.x - 1) * p[0] + 4 * (l.z * m[1] + l.y * m[2]) - along_z,
                       (4 * l.y - 1) * p[1] + 4 * (l.z * m[0] + l.x * m[2]) - along_z,
                       point - quadratic_map(p, m, l)))
        return {};
    }
    // Far outside the face the iteration may stop anywhere.
    if (!(norm(point - quadratic_map(p, m, l)) < 0.01 * norm(p[1] - p[0]))) return {};
  }
  if (std::min({l.x, l.y, l.z}) > -0.01) return l;
  return {};
}

void ProjectedFace::outline(const Transform4& projection, std::vector<DPoint>& points) const {
  const auto side = [this](int from, int to) {
    const int opposite = 3 - from - to;
    return bent[opposite] ? Side(seen_corner[from], seen_middle[opposite], seen_corner[to])
                          : Side(seen_corner[from], seen_corner[to]);
  };
  const auto positive = std::ranges::count_if(facing, [](double f) { return f > 0; });
  if (positive == 0 || std::ranges::min(facing) >= 0) {
    points = {seen_corner[0]};
    for (int k = 0; k < 3; ++k) side(k, (k + 1) % 3).trace(0, 1, points);
    return;
  }

  // The silhouette crosses the two sides that meet at the odd corner.
  int odd = 0;
  while ((facing[odd] > 0) != (positive == 1)) ++odd;
  const int first = (odd + 1) % 3, second = (odd + 2) % 3;
  const Side one = side(odd, first), two = side(odd, second);
  const DPoint chord = seen_corner[second] - seen_corner[first];
  const double whole = positive == 1 ? 1 : 0;
  const double t1 = one.turning_point(chord, whole), t2 = two.turning_point(chord, whole);
  DPoint3 weights;
  weights[first + 1] = t1 / 2;
  weights[second + 1] = t2 / 2;
  weights[odd + 1] = 1 - t1 / 2 - t2 / 2;
  DPoint between;
  projection.project(between, face_point(weights));
  const double kept_end = positive == 1 ? 0 : 1;
  points = {two.at(t2), between, one.at(t1)};
  one.trace(t1, kept_end, points);
  if (positive == 2) side(first, second).trace(0, 1, points);
  two.trace(kept_end, t2, points);
}

}  // namespace quorvex
