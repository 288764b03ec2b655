#include "engine/element/local_coord.h"

#include <algorithm>
#include <cmath>

#include "baselib/runtime/bstring.h"

namespace quorvex {
namespace {

double twice_area(const DPoint3& a, const DPoint3& b, const DPoint3& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

double six_volumes(const DPoint3& a, const DPoint3& b, const DPoint3& c, const DPoint3& d) {
  return dot(cross(b - a, c - a), d - a);
}

}  // namespace

void LocalCoord::blend(const LocalCoord& a, const LocalCoord& b, double t) {
  for (int k = 1; k <= 4; ++k) (*this)[k] = b[k] * t + a[k] * (1 - t);
}

void LocalCoord::triangle_coords(const DPoint3& v1, const DPoint3& v2, const DPoint3& v3,
                                 const DPoint3& point) {
  const double whole = twice_area(v1, v2, v3);
  if (!(std::abs(whole) > 0)) {
    P = Q = R = kNoCoordinate;
    return;
  }
  P = twice_area(v2, v3, point) / whole;
  Q = twice_area(v3, v1, point) / whole;
  R = twice_area(v1, v2, point) / whole;
}

void LocalCoord::tetra_coords(const DPoint3& v1, const DPoint3& v2, const DPoint3& v3,
                              const DPoint3& v4, const DPoint3& point) {
  const double whole = six_volumes(v1, v2, v3, v4);
  if (!(std::abs(whole) > 0)) {
    P = Q = R = S = kNoCoordinate;
    return;
  }
  P = six_volumes(v2, v4, v3, point) / whole;
  Q = six_volumes(v3, v4, v1, point) / whole;
  R = six_volumes(v1, v4, v2, point) / whole;
  S = six_volumes(v1, v2, v3, point) / whole;
}

double LocalCoord::line_inside(const DPoint3& first, const DPoint3& second, const DPoint3& point) {
  const double dx = second.x - first.x, dy = second.y - first.y;
  const double length_sq = dx * dx + dy * dy;
  P = length_sq > 0 ? ((point.x - first.x) * dx + (point.y - first.y) * dy) / length_sq
                    : kNoCoordinate;
  Q = 1 - P;
  return min_coord(1);
}

double LocalCoord::triangle_inside(const DPoint3& v1, const DPoint3& v2, const DPoint3& v3,
                                   const DPoint3& point) {
  triangle_coords(v1, v2, v3, point);
  return min_coord(2);
}

double LocalCoord::tetra_inside(const DPoint3& v1, const DPoint3& v2, const DPoint3& v3,
                                const DPoint3& v4, const DPoint3& point) {
  tetra_coords(v1, v2, v3, v4, point);
  return min_coord(3);
}

double LocalCoord::min_coord(int dimension) const {
  if (dimension < 1 || dimension > 3) return 0;
  double least = P;
  for (int k = 2; k <= dimension + 1; ++k) least = std::min(least, (*this)[k]);
  return least;
}

void LocalCoord::print_coords(std::FILE* file, int dimension, const char* prefix,
                              const char* suffix) const {
  if (prefix) std::fputs(prefix, file);
  for (int k = 1; k <= std::clamp(dimension, 1, 3) + 1; ++k) {
    BString text;
    text.set_real((*this)[k]);
    std::fprintf(file, "%c%s", k == 1 ? '(' : ',', text.c_str());
  }
  std::fprintf(file, ")%s", suffix ? suffix : "");
}

}  // namespace quorvex
