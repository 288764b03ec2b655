#pragma once

#include <cmath>

// Complex arithmetic by the plain formulas: nothing is checked, and a zero divisor gives the IEEE
// result of the division.

namespace quorvex {

struct Complex {
  double re = 0, im = 0;
};

inline Complex complex_sum(double a, double b, double c, double d) { return {a + c, b + d}; }
inline Complex complex_difference(double a, double b, double c, double d) { return {a - c, b - d}; }

/// (a + ib)(c + id)
inline Complex complex_product(double a, double b, double c, double d) {
  return {a * c - b * d, b * c + a * d};
}

/// (a + ib) / (c + id)
inline Complex complex_quotient(double a, double b, double c, double d) {
  const double e = c * c + d * d;
  return {(a * c + d * b) / e, (b * c - a * d) / e};
}

/// Multiplies or divides z by a + ib, in place.
inline Complex complex_mul(Complex& z, double a, double b) {
  return z = complex_product(z.re, z.im, a, b);
}
inline Complex complex_div(Complex& z, double a, double b) {
  return z = complex_quotient(z.re, z.im, a, b);
}

inline Complex complex_log(double x, double y) {
  return {0.5 * std::log(x * x + y * y), std::atan2(y, x)};
}

inline Complex complex_exp(double x, double y) {
  return {std::exp(x) * std::cos(y), std::exp(x) * std::sin(y)};
}

/// The principal root; on the negative real axis its imaginary part is positive.
inline Complex complex_sqrt(double x, double y) {
  const double r = std::hypot(x, y), im = std::sqrt((r - x) / 2);
  return {std::sqrt((x + r) / 2), y < 0 ? -im : im};
}

}  // namespace quorvex
