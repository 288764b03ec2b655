#include "baselib/geometry/segments.h"

#include <algorithm>

namespace quorvex {
namespace {

/// Parallel segments come closest at an end of one of them.
double closest_ends(DPoint3& result1, const DPoint3& p1, const DPoint3& p2, DPoint3& result2,
                    const DPoint3& q1, const DPoint3& q2) {
  result1 = p1;
  double best = point_segment_distance(result2, p1, q1, q2);
  const auto consider = [&best](const DPoint3& end, const DPoint3& a, const DPoint3& b,
                                DPoint3& on_own, DPoint3& on_other) {
    DPoint3 foot;
    const double gap = point_segment_distance(foot, end, a, b);
    if (gap >= best) return;
    best = gap;
    on_own = end;
    on_other = foot;
  };
  consider(p2, q1, q2, result1, result2);
  consider(q1, p1, p2, result2, result1);
  consider(q2, p1, p2, result2, result1);
  return best;
}

}  // namespace

double point_segment_distance(DPoint3& result, const DPoint3& p, const DPoint3& a,
                              const DPoint3& b) {
  const DPoint3 d = b - a;
  const double e = dot(d, d), h = e == 0 ? 0 : dot(p - a, d) / e;
  result = h > 1 ? b : h < 0 ? a : a + h * d;
  return norm(p - result);
}

double segment_distance(const DPoint3& p, const DPoint3& a, const DPoint3& b) {
  DPoint3 foot;
  return point_segment_distance(foot, p, a, b);
}

double closest_point_segment2(DPoint& result, const DPoint& p, const DPoint& a, const DPoint& b) {
  DPoint3 foot;
  const double gap = point_segment_distance(foot, {p.x, p.y, 0}, {a.x, a.y, 0}, {b.x, b.y, 0});
  result = {foot.x, foot.y};
  return gap;
}

double point_segment_distance2(const DPoint& p, const DPoint& a, const DPoint& b) {
  DPoint foot;
  return closest_point_segment2(foot, p, a, b);
}

double segment_segment_distance(DPoint3& result1, const DPoint3& p1, const DPoint3& p2,
                                DPoint3& result2, const DPoint3& q1, const DPoint3& q2) {
  const double l1 = norm(p2 - p1), l2 = norm(q2 - q1);
  if (l1 == 0 || l2 == 0) return closest_ends(result1, p1, p2, result2, q1, q2);
  const DPoint3 u1 = (p2 - p1) / l1, u2 = (q2 - q1) / l2, w = q1 - p1;
  const double g = dot(u1, u2), h = 1 - g * g, i = dot(u1, w), j = dot(u2, w);
  if (h < 1e-12) return closest_ends(result1, p1, p2, result2, q1, q2);

  double s = std::clamp((i - g * j) / h, 0.0, l1);
  const double free_t = g * s - j, t = std::clamp(free_t, 0.0, l2);
  if (t != free_t) s = std::clamp(i + g * t, 0.0, l1);
  result1 = p1 + s * u1;
  result2 = q1 + t * u2;
  return norm(result1 - result2);
}

double segments_distance(const DPoint3& p1, const DPoint3& p2, const DPoint3& q1,
                         const DPoint3& q2) {
  DPoint3 on_p, on_q;
  return segment_segment_distance(on_p, p1, p2, on_q, q1, q2);
}

RayRecord ray_record3(const DPoint3& p, const DPoint3& q) {
  const double span = norm(q - p);
  return {span, p, (q - p) / span};
}

double corner_cosine(const DPoint3& o, const DPoint3& p, const DPoint3& q) {
  return dot(p - o, q - o) / std::sqrt(dot(p - o, p - o) * dot(q - o, q - o));
}

}  // namespace quorvex
