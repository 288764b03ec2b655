#include "engine/element/quadrature.h"

#include <cmath>
#include <numbers>
#include <numeric>

#include "baselib/runtime/errors.h"

namespace quorvex {
namespace {

void add(Quadrature& rule, double weight, std::initializer_list<std::array<double, 3>> points) {
  for (const auto& [p, q, r] : points) {
    rule.points.push(rule.dim == 2 ? LocalCoord::in_triangle(p, q) : LocalCoord::in_tetra(p, q, r));
    rule.weights.push(weight);
  }
}

/// Newton's method on the Legendre polynomial, from the usual cosine estimate of each root.
void gauss_legendre(Quadrature& rule, int n) {
  for (int k = 1; k <= n; ++k) {
    long double x = -std::cos(std::numbers::pi * (k - 0.25) / (n + 0.5));
    long double slope = 1;
    for (int step = 0; step < 8; ++step) {
      long double value = 1, previous = 0;
      for (int j = 1; j <= n; ++j) {
        const long double next = ((2 * j - 1) * x * value - (j - 1) * previous) / j;
        previous = value;
        value = next;
      }
      slope = n * (x * value - previous) / (x * x - 1);
      x -= value / slope;
    }
    rule.points.push(LocalCoord::on_line(static_cast<double>((1 + x) / 2)));
    rule.weights.push(static_cast<double>(1 / ((1 - x * x) * slope * slope)));
  }
}

/// Dunavant's symmetric rules.
void triangle_rule(Quadrature& rule, int count) {
  constexpr double third = 1.0 / 3, sixth = 1.0 / 6;
  if (count == 3) {
    add(rule, third, {{sixth, sixth}, {2.0 / 3, sixth}, {sixth, 2.0 / 3}});
  } else if (count == 4) {
    add(rule, -0.5625, {{third, third}});
    add(rule, 25.0 / 48, {{0.6, 0.2}, {0.2, 0.6}, {0.2, 0.2}});
  } else if (count == 7) {
    const double root = std::sqrt(15.0);
    const double a = (6 - root) / 21, b = 1 - 2 * a, c = (6 + root) / 21, d = 1 - 2 * c;
    add(rule, (155 - root) / 1200, {{a, a}, {b, a}, {a, b}});
    add(rule, (155 + root) / 1200, {{c, d}, {c, c}, {d, c}});
    add(rule, 0.225, {{third, third}});
  } else if (count == 13) {
    constexpr double a = 0.065130102902216, b = 1 - 2 * a;
    constexpr double c = 0.312865496004874, d = 0.048690315425316, e = 1 - c - d;
    constexpr double f = 0.260345966079040, g = 1 - 2 * f;
    add(rule, 0.053347235608838, {{a, a}, {b, a}, {a, b}});
    add(rule, 0.077113760890257, {{c, d}, {e, c}, {d, e}, {e, d}, {c, e}, {d, c}});
    add(rule, 0.175615257433208, {{f, f}, {g, f}, {f, g}});
    add(rule, 1 - std::accumulate(rule.weights.begin(), rule.weights.end(), 0.0), {{third, third}});
  }
}

void tetra_rule(Quadrature& rule, int count) {
  const auto towards_vertices = [&](double weight, double a, double b) {
    add(rule, weight, {{a, a, a}, {b, a, a}, {a, b, a}, {a, a, b}});
  };
  if (count == 5) {
    constexpr double s = 1.0 / 6;
    add(rule, -0.8, {{0.25, 0.25, 0.25}});
    add(rule, 0.45, {{0.5, s, s}, {s, 0.5, s}, {s, s, 0.5}, {s, s, s}});
  } else if (count == 15) {
    add(rule, 16.0 / 135, {{0.25, 0.25, 0.25}});
    towards_vertices(0.07193708377901863, 0.09197107805272303, 0.724086765841831);
    towards_vertices(0.06906820722627238, 0.3197936278296299, 0.040619116511110234);
    constexpr double c = 0.05635083268962915, d = 0.4436491673103708;
    add(rule, 10.0 / 189, {{c, c, d}, {c, d, c}, {c, d, d}, {d, c, c}, {d, c, d}, {d, d, c}});
  }
}

}  // namespace

void Quadrature::init(int dimension, int count) {
  if (dimension < 0 || (dimension == dim && count == size() && count > 0)) return;
  dim = dimension;
  points.clear();
  weights.clear();
  if (dim == 0) {
    points.push(vertex_points[1]);
    weights.push(1);
  } else if (dim == 1) {
    if ((count >= 2 && count <= 5) || count == 7 || count == 9) gauss_legendre(*this, count);
  } else if (dim == 2) {
    triangle_rule(*this, count);
  } else if (dim == 3) {
    tetra_rule(*this, count);
  }
  if (weights.empty()) Exec_Error("Illegal Quadrature selector");
}

const Quadrature& cell_rule(const Basis& basis) {
  static const Quadrature rules[] = {{},     {1, 2}, {1, 3}, {1, 5}, {2, 3}, {2, 4},
                                     {2, 4}, {2, 4}, {3, 5}, {3, 5}, {3, 5}};
  return rules[basis.id() <= BasisId::tet20 ? basis.selector : 0];
}

}  // namespace quorvex
