#include "baselib/geometry/transform.h"

#include <cmath>

namespace quorvex {
namespace {

Transform4 from_columns(const DPoint3& u, const DPoint3& v, const DPoint3& w, const DPoint3& t) {
  return {{{u.x, v.x, w.x, t.x}, {u.y, v.y, w.y, t.y}, {u.z, v.z, w.z, t.z}}, 1e6, 0};
}

}  // namespace

void Transform4::shift_origin(double a, double b, double c) {
  m[0][3] -= a;
  m[1][3] -= b;
  m[2][3] -= c;
}

void Transform4::scale(double a, double b, double c) {
  for (int j = 0; j < 4; ++j) {
    m[0][j] *= a;
    m[1][j] *= b;
    m[2][j] *= c;
  }
}

void Transform4::mix_rows(int first, int second, double s, double c) {
  for (int j = 0; j < 4; ++j) {
    const double u = m[first][j], v = m[second][j];
    m[first][j] = c * u + s * v;
    m[second][j] = c * v - s * u;
  }
}

void Transform4::rotate_x(double angle) { rotate_x_cs(std::sin(angle), std::cos(angle)); }
void Transform4::rotate_y(double angle) { rotate_y_cs(std::sin(angle), std::cos(angle)); }
void Transform4::rotate_z(double angle) { rotate_z_cs(std::sin(angle), std::cos(angle)); }
void Transform4::rotate_x_dir(double a, double b) { rotate_x(std::atan2(b, a)); }
void Transform4::rotate_y_dir(double a, double b) { rotate_y(std::atan2(a, b)); }
void Transform4::rotate_z_dir(double a, double b) { rotate_z(std::atan2(b, a)); }

void Transform4::skew_x(double angle) {
  for (int j = 0; j < 4; ++j) m[0][j] += std::cos(angle) * m[1][j];
}

void Transform4::skew_y(double angle) {
  for (int j = 0; j < 4; ++j) m[1][j] += std::cos(angle) * m[0][j];
}

void Transform4::compose(const Transform4& other) {
  Transform4 product = *this;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j)
      product.m[i][j] = m[i][0] * other.m[0][j] + m[i][1] * other.m[1][j] +
                        m[i][2] * other.m[2][j] + (j == 3 ? m[i][3] : 0);
  *this = product;
}

bool Transform4::invert(Transform4& result, const Transform4& source) {
  const auto& s = source.m;
  const auto cofactor = [&s](int i, int j) {
    const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
    return s[i1][j1] * s[i2][j2] - s[i1][j2] * s[i2][j1];
  };
  const double determinant =
      s[0][0] * cofactor(0, 0) + s[0][1] * cofactor(0, 1) + s[0][2] * cofactor(0, 2);
  if (determinant == 0) return false;
  Transform4 inverse = source;
  for (int i = 0; i < 3; ++i) {
    inverse.m[i][3] = 0;
    for (int j = 0; j < 3; ++j) {
      inverse.m[i][j] = cofactor(j, i) / determinant;
      inverse.m[i][3] -= inverse.m[i][j] * s[j][3];
    }
  }
  result = inverse;
  return true;
}

Transform4 Transform4::triangle_frame(const DPoint3& p0, const DPoint3& p1, const DPoint3& p2,
                                      double a, double b) {
  return from_columns((p1 - p0) / a, (p2 - p0) / b, cross(p1 - p0, p2 - p0), p0);
}

Transform4 Transform4::tetra_frame(const DPoint3& p0, const DPoint3& p1, const DPoint3& p2,
                                   const DPoint3& p3, double a, double b, double c) {
  Transform4 frame = from_columns(p1 - p0, p2 - p0, p3 - p0, {0, 0, 0});
  frame.scale(a, b, c);
  frame.shift_origin(-p0.x, -p0.y, -p0.z);
  return frame;
}

bool Transform4::tetra_frame_inverse(Transform4& result, const DPoint3& p0, const DPoint3& p1,
                                     const DPoint3& p2, const DPoint3& p3, double a, double b,
                                     double c) {
  return invert(result, tetra_frame(p0, p1, p2, p3, a, b, c));
}

void Transform4::apply_all(DPoint3Vector& points) const {
  for (DPoint3& p : points) p = apply(p);
}

double Transform4::project(DPoint& result, const DPoint3& p) const {
  const double depth = row(1, p) + viewer_distance;
  const double f = viewer_distance > 0 && depth > 0 ? viewer_distance / depth : 1;
  result = {(row(0, p) - horizontal_centre) * f + horizontal_centre, row(2, p) * f};
  return depth;
}

bool Transform4::project_all(DPointVector& result, const DPoint3Vector& points) const {
  result.resize(points.size());
  bool in_front = true;
  for (int i = 1; i <= points.size(); ++i)
    in_front &= viewer_distance / project(result[i], points[i]) > 0;
  return in_front;
}

void Transform4::print(std::FILE* file, const char* title) const {
  std::fprintf(file, "%s\n", title ? title : "");
  const double view[4] = {viewer_distance, horizontal_centre, 0, 0};
  for (const double* r : {m[0], m[1], m[2], view})
    std::fprintf(file, "%10.6e %10.6e %10.6e %10.6e \n", r[0], r[1], r[2], r[3]);
}

}  // namespace quorvex
