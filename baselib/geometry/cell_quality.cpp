#include "baselib/geometry/cell_quality.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvex {

CircleRecord::CircleRecord(const DPoint3& A, const DPoint3& B, const DPoint3& C) {
  const DPoint3 ab = B - A, ac = C - A;
  const double a = norm(C - B), b = norm(ac), c = norm(ab);
  (a < b ? longest : shortest) = 2;
  if (c > a && c > b) longest = 3;
  if (c < a && c < b) shortest = 3;
  incentre = circumcentre = (A + B + C) / 3;
  const double s = (a + b + c) / 2;
  if (s == 0) return;

  const double heron = std::sqrt(std::max(0.0, (s - a) * s * (s - b) * (s - c)));
  const double floored = std::max(heron, 0.001 * s * s);
  inradius = floored / s;
  circumradius = a * b * c / (4 * floored);
  ratio = circumradius / inradius;
  incentre = (a * A + b * B + c * C) / (2 * s);

  const DPoint3 n = cross(ab, ac);
  const double n2 = dot(n, n);
  area = std::sqrt(n2) / 2;
  normal_z = n.z;
  if (n2 > 0) circumcentre = A + (b * b * cross(n, ab) + c * c * cross(ac, n)) / (2 * n2);
}

SphereRecord::SphereRecord(const DPoint3& A, const DPoint3& B, const DPoint3& C, const DPoint3& D) {
  const DPoint3 b = B - A, c = C - A, d = D - A;
  const DPoint3 nb = cross(c, d), nc = cross(d, b), nd = cross(b, c);
  const double u = dot(b, nb);
  const double surface = norm(nb + nc + nd) + norm(nb) + norm(nc) + norm(nd);
  const DPoint3 w = dot(b, b) * nb + dot(c, c) * nc + dot(d, d) * nd;
  volume = std::fabs(u) / 6;
  inradius = u / surface;
  circumcentre = w / (2 * u);
  circumradius = norm(w) / (2 * u);
  incentre = (norm(nb) * b + norm(nc) * c + norm(nd) * d) / surface;
}

double vertex_solid_angle(const DPoint3& o, const DPoint3& p1, const DPoint3& p2,
                          const DPoint3& p3) {
  DPoint3 e[] = {p1 - o, p2 - o, p3 - o};
  for (DPoint3& edge : e) {
    if (norm(edge) == 0) return 0;
    edge = edge / norm(edge);
  }
  double cosine[3], sine[3];
  for (int k = 0; k < 3; ++k) {
    cosine[k] = dot(e[(k + 1) % 3], e[(k + 2) % 3]);
    if (std::fabs(cosine[k]) > 0.999999) return 0;
    sine[k] = std::sqrt(1 - cosine[k] * cosine[k]);
  }
  // The spherical excess, with the dihedral angles from the spherical law of cosines.
  double sum = 0;
  for (int k = 0; k < 3; ++k) {
    const int i = (k + 1) % 3, j = (k + 2) % 3;
    const double dihedral = (cosine[k] - cosine[i] * cosine[j]) / (sine[i] * sine[j]);
    sum += std::acos(std::clamp(dihedral, -1.0, 1.0));
  }
  return (sum - std::numbers::pi) / (4 * std::numbers::pi);
}

double triangle_shape(const DPoint3& a, const DPoint3& b, const DPoint3& c) {
  const DPoint3 u = b - a, v = c - a, w = c - b;
  const double sides = dot(u, u) + dot(v, v) + dot(w, w);
  return sides > 0 ? 2 * std::sqrt(3.0) * norm(cross(u, v)) / sides : 0;
}

}  // namespace quorvex
