#pragma once

#include "baselib/vectors/points.h"

namespace quorvex {

/// The inscribed and circumscribed circles of a triangle. Edge k lies opposite corner k.
struct CircleRecord {
  int longest = 1, shortest = 1;
  /// The radii use an area of at least s^2 / 1000 (s the half perimeter), so they stay finite.
  double inradius = 0, circumradius = 0;
  double ratio = 0;  ///< circumradius / inradius: 2 for an equilateral triangle.
  double area = 0;
  double normal_z = 0;  ///< Twice the signed area in the x-y plane.
  DPoint3 incentre{}, circumcentre{};

  CircleRecord() = default;
  CircleRecord(const DPoint3& A, const DPoint3& B, const DPoint3& C);
};

/// The inscribed and circumscribed spheres of a tetrahedron. The centres are relative to its
/// first corner, and the radii carry the sign of its orientation.
struct SphereRecord {
  DPoint3 incentre{}, circumcentre{};
  double inradius = 0, circumradius = 0, volume = 0;

  SphereRecord() = default;
  SphereRecord(const DPoint3& A, const DPoint3& B, const DPoint3& C, const DPoint3& D);
  /// 3 for a regular tetrahedron.
  double ratio() const { return circumradius / inradius; }
};

/// 4 sqrt(3) area / (sum of the squared sides) of a triangle in space: 1 for an equilateral
/// triangle, 0 for a flat one.
double triangle_shape(const DPoint3& a, const DPoint3& b, const DPoint3& c);

/// The solid angle at corner o as a fraction of the sphere; 0 when two edges are nearly collinear.
double vertex_solid_angle(const DPoint3& o, const DPoint3& p1, const DPoint3& p2,
                          const DPoint3& p3);

}  // namespace quorvex
