#pragma once

#include <cstdio>

#include "baselib/vectors/vectors.h"

namespace quorvex {

/// An affine map of space with a perspective projection onto a picture. It starts as the identity,
/// and every modifying step acts after what the transform already does.
struct Transform4 {
  /// m[i][0..2] is the linear part and m[i][3] the translation. In a picture row 0 runs to the
  /// right, row 1 away from the viewer and row 2 upwards.
  double m[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}};
  double viewer_distance = 0;    ///< 0 or less for a parallel projection.
  double horizontal_centre = 0;  ///< The picture x about which the perspective scales.

  /// Makes (a, b, c) the origin, so it is subtracted from every result.
  void shift_origin(double a, double b, double c);
  void scale(double a, double b, double c);
  // Rotations of the axes, by sine and cosine, by angle, or onto a direction.
  void rotate_x_cs(double s, double c) { mix_rows(1, 2, s, c); }
  void rotate_y_cs(double s, double c) { mix_rows(2, 0, s, c); }
  void rotate_z_cs(double s, double c) { mix_rows(0, 1, s, c); }
  void rotate_x(double angle);
  void rotate_y(double angle);
  void rotate_z(double angle);
  void rotate_x_dir(double a, double b);
  void rotate_y_dir(double a, double b);
  void rotate_z_dir(double a, double b);
  void skew_x(double angle);
  void skew_y(double angle);
  /// Makes this transform act after the other.
  void compose(const Transform4& other);

  /// False, leaving result untouched, when the linear part is singular.
  static bool invert(Transform4& result, const Transform4& source);
  static Transform4 triangle_frame(const DPoint3& p0, const DPoint3& p1, const DPoint3& p2,
                                   double a, double b);
  static Transform4 tetra_frame(const DPoint3& p0, const DPoint3& p1, const DPoint3& p2,
                                const DPoint3& p3, double a, double b, double c);
  static bool tetra_frame_inverse(Transform4& result, const DPoint3& p0, const DPoint3& p1,
                                  const DPoint3& p2, const DPoint3& p3, double a, double b,
                                  double c);

  DPoint3 apply(const DPoint3& p) const { return {row(0, p), row(1, p), row(2, p)}; }
  void apply_all(DPoint3Vector& points) const;
  /// Projects p onto the picture and returns its depth, which grows away from the viewer.
  double project(DPoint& result, const DPoint3& p) const;
  /// False when a point lies at or behind the viewer.
  bool project_all(DPointVector& result, const DPoint3Vector& points) const;

  void print(std::FILE* file, const char* title) const;

 private:
  double row(int i, const DPoint3& p) const {
    return m[i][0] * p.x + m[i][1] * p.y + m[i][2] * p.z + m[i][3];
  }
  void mix_rows(int first, int second, double s, double c);
};

}  // namespace quorvex
