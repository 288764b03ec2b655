// Determinants and Cramer's rule for orders 2 to 4. Coefficients go row by row. A solver returns
// false, leaving its outputs untouched, when the determinant is exactly zero.
#pragma once

#include "baselib/vectors/points.h"

namespace quorvex {

constexpr double det2(double a, double b, double c, double d) { return a * d - b * c; }

constexpr double det3(double a11, double a12, double a13, double a21, double a22, double a23,
                      double a31, double a32, double a33) {
  return a11 * det2(a22, a23, a32, a33) - a12 * det2(a21, a23, a31, a33) +
         a13 * det2(a21, a22, a31, a32);
}

constexpr double det4(double a11, double a12, double a13, double a14, double a21, double a22,
                      double a23, double a24, double a31, double a32, double a33, double a34,
                      double a41, double a42, double a43, double a44) {
  return a11 * det3(a22, a23, a24, a32, a33, a34, a42, a43, a44) -
         a12 * det3(a21, a23, a24, a31, a33, a34, a41, a43, a44) +
         a13 * det3(a21, a22, a24, a31, a32, a34, a41, a42, a44) -
         a14 * det3(a21, a22, a23, a31, a32, a33, a41, a42, a43);
}

constexpr double triple_product(const DPoint3& p, const DPoint3& q, const DPoint3& r) {
  return dot(p, cross(q, r));
}

/// Rows (a, b) and (c, d), right-hand side (e, f).
constexpr bool solve2_values(double& x1, double& x2, double a, double b, double c, double d,
                             double e, double f) {
  const double det = det2(a, b, c, d);
  if (det == 0) return false;
  x1 = det2(e, b, f, d) / det;
  x2 = det2(a, e, c, f) / det;
  return true;
}

constexpr bool solve2_rows(double* x, const double* r1, const double* r2, const double* b) {
  return solve2_values(x[0], x[1], r1[0], r1[1], r2[0], r2[1], b[0], b[1]);
}

constexpr bool solve3_values(double& x1, double& x2, double& x3, double a11, double a12, double a13,
                             double a21, double a22, double a23, double a31, double a32, double a33,
                             double b1, double b2, double b3) {
  const double det = det3(a11, a12, a13, a21, a22, a23, a31, a32, a33);
  if (det == 0) return false;
  x1 = det3(b1, a12, a13, b2, a22, a23, b3, a32, a33) / det;
  x2 = det3(a11, b1, a13, a21, b2, a23, a31, b3, a33) / det;
  x3 = det3(a11, a12, b1, a21, a22, b2, a31, a32, b3) / det;
  return true;
}

constexpr bool solve3_rows(DPoint3& x, const DPoint3& r1, const DPoint3& r2, const DPoint3& r3,
                           const DPoint3& b) {
  return solve3_values(x.x, x.y, x.z, r1.x, r1.y, r1.z, r2.x, r2.y, r2.z, r3.x, r3.y, r3.z, b.x,
                       b.y, b.z);
}

}  // namespace quorvex
