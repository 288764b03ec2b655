#pragma once

#include <cstdio>

#include "baselib/vectors/points.h"

namespace quorvex {

/// The signed area in the x-y plane, positive counter-clockwise.
template <class P>
double triangle_area2(const P& a, const P& b, const P& c) {
  return ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
}

/// Not normalised: its length is twice the area.
inline DPoint3 triangle_normal(const DPoint3& a, const DPoint3& b, const DPoint3& c) {
  return cross(b - a, c - a);
}

inline double triangle_area3(const DPoint3& a, const DPoint3& b, const DPoint3& c) {
  return norm(triangle_normal(a, b, c)) / 2;
}

/// Twice the signed area of the triangle seen along v.
inline double triangle_normal_dot(const DPoint3& a, const DPoint3& b, const DPoint3& c,
                                  const DPoint3& v) {
  return dot(triangle_normal(a, b, c), v);
}

/// The weights of a, b and c (as x, y and z) of the projection of p on their plane.
DPoint3 triangle_barycentric(const DPoint3& p, const DPoint3& a, const DPoint3& b,
                             const DPoint3& c);

/// The plane N . X = D0.
struct PlaneRecord {
  DPoint3 N{0, 0, 0};  ///< The unit normal; zero for a degenerate triangle.
  double D0 = 0;
  double A = 0;  ///< Twice the area of the defining triangle.
  bool valid = false;

  PlaneRecord() = default;
  /// The plane of a triangle, with its right-hand normal.
  PlaneRecord(const DPoint3& a, const DPoint3& b, const DPoint3& c)
      : PlaneRecord(triangle_normal(a, b, c), 0) {
    D0 = dot(N, a);
  }
  /// The plane normal . X = offset; the normal need not be a unit vector.
  PlaneRecord(const DPoint3& normal, double offset) : A(norm(normal)), valid(A != 0) {
    if (!valid) return;
    N = normal / A;
    D0 = offset / A;
  }

  void print(std::FILE* file, const char* title) const;
};

inline double plane_distance(const PlaneRecord& plane, const DPoint3& p) {
  return dot(plane.N, p) - plane.D0;
}

inline DPoint3 plane_project(const PlaneRecord& plane, const DPoint3& p) {
  return p - plane_distance(plane, p) * plane.N;
}

/// The plane through a with its normal along b - a; false when a = b.
bool plane_normal_to_segment(PlaneRecord& plane, const DPoint3& a, const DPoint3& b);
DPoint plane_project_xy(const PlaneRecord& plane, const DPoint3& p);
double triangle_plane_distance(const DPoint3& a, const DPoint3& b, const DPoint3& c,
                               const DPoint3& p);
double triangle_normal_offset(const DPoint3& p, const DPoint3& a, const DPoint3& b,
                              const DPoint3& c);
double projected_length(const DPoint3& v, const DPoint3& a, const DPoint3& b);
/// The sine of the angle between the unit vector u and the plane's normal.
double plane_angle_sine(const DPoint3& u, const PlaneRecord& plane);
double triangle_angle_sine(const DPoint3& u, const DPoint3& a, const DPoint3& b, const DPoint3& c);
/// Meets the line p-q with the plane; true when the point lies on the segment.
bool plane_segment_intersection(const PlaneRecord& plane, DPoint3& result, const DPoint3& p,
                                const DPoint3& q);

/// A triangle with its plane, and the last point that a query found on it.
struct PlaneTriangle : PlaneRecord {
  static constexpr double kNoDistance = 1e300;

  DPoint3 a{}, b{}, c{};
  DPoint3 hit{};
  DPoint3 weights{};  ///< The barycentric coordinates of the hit.

  PlaneTriangle() = default;
  PlaneTriangle(const DPoint3& first, const DPoint3& second, const DPoint3& third)
      : PlaneRecord(first, second, third), a(first), b(second), c(third) {}

  /// The distance from p to its projection. With the inside test, a projection outside the
  /// triangle gives the distance to the nearest edge, or kNoDistance without the edge fallback.
  double nearest_point(DPoint3& result, const DPoint3& p, bool inside_test, bool edge_fallback);
  /// The parameter at which the ray p + u d meets the triangle, or limit when it does not do so
  /// sooner. With front_only the ray must start on the normal's side and run towards the face.
  double ray_hit(const DPoint3& p, const DPoint3& d, bool front_only, double limit, double tol);
  bool ray_crosses(const DPoint3& p, const DPoint3& d, double tol);
  /// A monotonic measure of the angle between two faces about their common edge, in [0, 2 pi). It
  /// is the true angle at 0, pi/2, pi and 3 pi/2 only: it jumps from 3 pi/4 to pi to 5 pi/4.
  double dihedral_angle(const PlaneRecord& other, const DPoint3& axis) const;

 private:
  bool record_hit(const DPoint3& point, double tol);
};

double triangle_nearest_point(DPoint3& result, const DPoint3& p, const DPoint3& a, const DPoint3& b,
                              const DPoint3& c, bool inside_test, bool edge_fallback);

/// The line common to two planes, and the interval of it that clipped segments have marked.
struct PlaneLine {
  DPoint3 point{}, direction{}, hit{};
  double minimum = 1e37, maximum = -1e37, last = 0;

  bool intersect_planes(const PlaneRecord& first, const PlaneRecord& second);
  /// Meets the line with a segment of the same plane and widens the interval to the point.
  bool clip_segment(const DPoint3& p, const DPoint3& q, double tol);
};

/// Whether two triangles cut each other along at least the minimum length; start receives the
/// line parameter at which the cut begins.
bool triangles_overlap(const PlaneTriangle& first, const PlaneTriangle& second, double minimum,
                       double& start);

}  // namespace quorvex
