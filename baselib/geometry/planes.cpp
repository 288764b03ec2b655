#include "baselib/geometry/planes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "baselib/geometry/segments.h"

namespace quorvex {
namespace {

using Axis = double DPoint3::*;
constexpr Axis kAxes[] = {&DPoint3::x, &DPoint3::y, &DPoint3::z};

/// The axis (0 to 2) of the largest component; the first on ties.
int dominant_axis(const DPoint3& v) {
  const double x = std::fabs(v.x), y = std::fabs(v.y), z = std::fabs(v.z);
  return x >= y && x >= z ? 0 : z > y ? 2 : 1;
}

}  // namespace

DPoint3 triangle_barycentric(const DPoint3& p, const DPoint3& a, const DPoint3& b,
                             const DPoint3& c) {
  const DPoint3 n = triangle_normal(a, b, c);
  return DPoint3{triangle_normal_dot(b, c, p, n), triangle_normal_dot(c, a, p, n),
                 triangle_normal_dot(a, b, p, n)} /
         dot(n, n);
}

void PlaneRecord::print(std::FILE* file, const char* title) const {
  std::fprintf(file, "%s N=(%g,%g,%g) D0=%g A=%g\n", title, N.x, N.y, N.z, D0, A);
}

bool plane_normal_to_segment(PlaneRecord& plane, const DPoint3& a, const DPoint3& b) {
  plane = PlaneRecord(b - a, dot(b - a, a));
  return plane.valid;
}

DPoint plane_project_xy(const PlaneRecord& plane, const DPoint3& p) {
  const DPoint3 foot = plane_project(plane, p);
  return {foot.x, foot.y};
}

double triangle_plane_distance(const DPoint3& a, const DPoint3& b, const DPoint3& c,
                               const DPoint3& p) {
  return plane_distance(PlaneRecord(a, b, c), p);
}

double triangle_normal_offset(const DPoint3& p, const DPoint3& a, const DPoint3& b,
                              const DPoint3& c) {
  return -dot(p, PlaneRecord(a, b, c).N);
}

double projected_length(const DPoint3& v, const DPoint3& a, const DPoint3& b) {
  return dot(v, b - a) / norm(b - a);
}

double plane_angle_sine(const DPoint3& u, const PlaneRecord& plane) {
  const double cosine = dot(u, plane.N);
  return std::sqrt(std::max(0.0, 1 - cosine * cosine));
}

double triangle_angle_sine(const DPoint3& u, const DPoint3& a, const DPoint3& b, const DPoint3& c) {
  return plane_angle_sine(u, PlaneRecord(a, b, c));
}

bool plane_segment_intersection(const PlaneRecord& plane, DPoint3& result, const DPoint3& p,
                                const DPoint3& q) {
  const double speed = dot(plane.N, q - p), gap = -plane_distance(plane, p);
  if (speed == 0) {
    result = gap == 0 ? p : DPoint3{1e37, 1e37, 1e37};
    return gap == 0;
  }
  const double s = gap / speed;
  result = p + s * (q - p);
  return s >= 0 && s <= 1;
}

bool PlaneTriangle::record_hit(const DPoint3& point, double tol) {
  hit = point;
  weights = triangle_barycentric(point, a, b, c);
  return weights.x >= -tol && weights.y >= -tol && weights.z >= -tol;
}

double PlaneTriangle::nearest_point(DPoint3& result, const DPoint3& p, bool inside_test,
                                    bool edge_fallback) {
  result = plane_project(*this, p);
  if (valid && (!inside_test || record_hit(result, 0))) return std::fabs(plane_distance(*this, p));
  double best = kNoDistance;
  if (!edge_fallback) return best;
  for (const SegmentRecord& side : {SegmentRecord{b, c}, {c, a}, {a, b}}) {
    DPoint3 foot;
    const double gap = point_segment_distance(foot, p, side.first, side.second);
    if (gap < best) {
      best = gap;
      result = foot;
    }
  }
  return best;
}

double PlaneTriangle::ray_hit(const DPoint3& p, const DPoint3& d, bool front_only, double limit,
                              double tol) {
  const double height = plane_distance(*this, p), speed = dot(N, d);
  if (std::fabs(height) >= std::fabs(speed) * limit) return limit;
  const double u = -height / speed;
  if (front_only && !(height > 0 && speed < 0 && u > 1e-6 * limit)) return limit;
  return record_hit(p + u * d, tol) ? u : limit;
}

bool PlaneTriangle::ray_crosses(const DPoint3& p, const DPoint3& d, double tol) {
  const double speed = dot(N, d);
  if (speed == 0) return false;
  const double u = -plane_distance(*this, p) / speed;
  return u >= 1e-6 * norm(d) && record_hit(p + u * d, tol);
}

double PlaneTriangle::dihedral_angle(const PlaneRecord& other, const DPoint3& axis) const {
  const double cosine = dot(N, other.N);
  if (cosine > 0.999999) return std::numbers::pi;
  if (cosine + 1 < 1e-12) return 0;
  const DPoint3 turn = cross(N, other.N);
  const double scale = norm(axis) * norm(turn);
  const double angle = std::atan2(scale > 0 ? dot(turn, axis) / scale : 0, -cosine);
  return angle < 0 ? angle + 2 * std::numbers::pi : angle;
}

double triangle_nearest_point(DPoint3& result, const DPoint3& p, const DPoint3& a, const DPoint3& b,
                              const DPoint3& c, bool inside_test, bool edge_fallback) {
  return PlaneTriangle(a, b, c).nearest_point(result, p, inside_test, edge_fallback);
}

bool PlaneLine::intersect_planes(const PlaneRecord& first, const PlaneRecord& second) {
  const DPoint3 n = cross(first.N, second.N);
  if (norm(n) == 0) return false;
  const int k = dominant_axis(n);
  const Axis w = kAxes[k], u = kAxes[(k + 1) % 3], v = kAxes[(k + 2) % 3];
  point.*w = 0;
  point.*u = (first.D0 * second.N.*v - second.D0 * first.N.*v) / n.*w;
  point.*v = (second.D0 * first.N.*u - first.D0 * second.N.*u) / n.*w;
  direction = n / std::copysign(norm(n), n.*w);
  return true;
}

bool PlaneLine::clip_segment(const DPoint3& p, const DPoint3& q, double tol) {
  const DPoint3 e = q - p, k = cross(direction, e);
  if (dot(e, e) * 1e-9 >= dot(k, k)) {
    hit = {1e300, 1e300, 1e300};
    return false;
  }
  const Axis across = kAxes[dominant_axis(k)], along = kAxes[dominant_axis(direction)];
  const double r = cross(direction, point - p).*across / k.*across;
  if (r < -tol || r > 1 + tol) return false;
  hit = p + r * e;
  last = (hit.*along - point.*along) / direction.*along;
  minimum = std::min(minimum, last);
  maximum = std::max(maximum, last);
  return true;
}

bool triangles_overlap(const PlaneTriangle& first, const PlaneTriangle& second, double minimum,
                       double& start) {
  PlaneLine common;
  if (!common.intersect_planes(first, second)) return false;
  start = -1e37;
  double end = 1e37;
  for (const PlaneTriangle* face : {&first, &second}) {
    PlaneLine line = common;
    line.clip_segment(face->a, face->b, 1e-9);
    line.clip_segment(face->b, face->c, 1e-9);
    line.clip_segment(face->c, face->a, 1e-9);
    start = std::max(start, line.minimum);
    end = std::min(end, line.maximum);
  }
  return end - start >= minimum;
}

}  // namespace quorvex
