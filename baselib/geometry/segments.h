#pragma once

#include <cmath>

#include "baselib/vectors/points.h"

// Lines and segments. The two-dimensional templates take DPoint or DPoint3 and read x and y only.

namespace quorvex {

/// a x + b y + c = 0, with (a, b) a unit normal.
struct LineCoefficients {
  double a, b, c;
};

/// A point's place relative to a segment, in units of the segment's length; across is positive on
/// the left.
struct SegmentCoordinates {
  double along, across;
};

struct SegmentRecord {
  DPoint3 first, second;
};

struct RayRecord {
  double length;
  DPoint3 origin, direction;
};

template <class P>
LineCoefficients line_through_points(const P& p, const P& q) {
  const double length = std::hypot(q.x - p.x, q.y - p.y);
  return {(q.y - p.y) / length, (p.x - q.x) / length, (p.y * q.x - p.x * q.y) / length};
}

/// Meets segment p-q with the line through r along dir: result = p + s (q - p) = r + t dir. Writes
/// nothing when they are parallel. True when tol < s < 1 - tol.
template <class P>
bool segment_line_intersection(const P& p, const P& q, const P& r, const P& dir, P& result,
                               double& s, double& t, double tol) {
  const double dx = q.x - p.x, dy = q.y - p.y, k = dx * dir.y - dy * dir.x;
  if (k * k <= 1e-10 * (dx * dx + dy * dy) * (dir.x * dir.x + dir.y * dir.y)) return false;
  s = (dir.x * (p.y - r.y) - dir.y * (p.x - r.x)) / k;
  t = ((p.y - r.y) * dx - (p.x - r.x) * dy) / k;
  result.x = p.x + s * dx;
  result.y = p.y + s * dy;
  return s > tol && s < 1 - tol;
}

/// True when the segments cross with both parameters strictly between tol and 1 - tol.
template <class P>
bool segment_intersection(const P& p1, const P& p2, const P& p3, const P& p4, P& result,
                          double tol) {
  P crossing = result;
  double s, t;
  if (!segment_line_intersection(p1, p2, p3, p4 - p3, crossing, s, t, tol)) return false;
  if (!(t > tol && t < 1 - tol)) return false;
  result = crossing;
  return true;
}

template <class P>
SegmentCoordinates segment_coordinates(const P& p, const P& a, const P& b) {
  const double dx = b.x - a.x, dy = b.y - a.y, e = dx * dx + dy * dy;
  return {((p.x - a.x) * dx + (p.y - a.y) * dy) / e, (dx * (p.y - a.y) - dy * (p.x - a.x)) / e};
}

template <class P>
double segment_parameter(const P& p, const P& a, const P& b) {
  return segment_coordinates(p, a, b).along;
}

template <class P>
double segment_offset(const P& p, const P& a, const P& b) {
  return segment_coordinates(p, a, b).across;
}

/// The tangent of the angle at a from b to p.
template <class P>
double angle_tangent(const P& p, const P& a, const P& b) {
  const auto [along, across] = segment_coordinates(p, a, b);
  return across / along;
}

/// Positive to the left of a-b.
template <class P>
double line_signed_distance(const P& p, const P& a, const P& b) {
  const double length = std::hypot(b.x - a.x, b.y - a.y);
  return length == 0 ? std::hypot(p.x - a.x, p.y - a.y) : segment_offset(p, a, b) * length;
}

/// The distance from p to segment a-b, and the closest point of the segment.
double point_segment_distance(DPoint3& result, const DPoint3& p, const DPoint3& a,
                              const DPoint3& b);
double segment_distance(const DPoint3& p, const DPoint3& a, const DPoint3& b);
double closest_point_segment2(DPoint& result, const DPoint& p, const DPoint& a, const DPoint& b);
double point_segment_distance2(const DPoint& p, const DPoint& a, const DPoint& b);

/// The distance between two segments, and their closest points.
double segment_segment_distance(DPoint3& result1, const DPoint3& p1, const DPoint3& p2,
                                DPoint3& result2, const DPoint3& q1, const DPoint3& q2);
double segments_distance(const DPoint3& p1, const DPoint3& p2, const DPoint3& q1,
                         const DPoint3& q2);

inline SegmentRecord segment_record3(const DPoint3& p, const DPoint3& q) { return {p, q}; }
RayRecord ray_record3(const DPoint3& p, const DPoint3& q);
/// The cosine of the angle p-o-q.
double corner_cosine(const DPoint3& o, const DPoint3& p, const DPoint3& q);

}  // namespace quorvex
