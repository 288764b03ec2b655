// Numbers of about 32 digits, as unevaluated sums of two doubles (Dekker 1971).
// The error terms rely on every operation being rounded once: no fused multiply-add.
#pragma once

#include <compare>

namespace quorvex {

struct DoubleDouble {
  double hi = 0;
  double lo = 0;

  constexpr DoubleDouble() = default;
  constexpr DoubleDouble(double high, double low = 0) : hi(high), lo(low) {}
  explicit constexpr operator double() const { return hi + lo; }
  constexpr auto operator<=>(const DoubleDouble&) const = default;
};

/// Two halves of 26 bits each.
constexpr DoubleDouble dd_split(double a) {
  const double t = 134217729.0 * a;
  const double high = t - (t - a);
  return {high, a - high};
}

constexpr DoubleDouble two_sum(double a, double b) {
  const double s = a + b;
  const double v = s - a;
  return {s, (a - (s - v)) + (b - v)};
}

/// Exact when |a| >= |b|.
constexpr DoubleDouble quick_two_sum(double a, double b) {
  const double s = a + b;
  return {s, (a - s) + b};
}

constexpr DoubleDouble two_prod(double a, double b) {
  const double p = a * b;
  const DoubleDouble x = dd_split(a), y = dd_split(b);
  return {p, (((x.hi * y.hi - p) + x.hi * y.lo) + x.lo * y.hi) + x.lo * y.lo};
}

constexpr DoubleDouble operator+(DoubleDouble x, DoubleDouble y) {
  const DoubleDouble high = two_sum(x.hi, y.hi), low = two_sum(x.lo, y.lo);
  const DoubleDouble s = quick_two_sum(high.hi, high.lo + low.hi);
  return quick_two_sum(s.hi, s.lo + low.lo);
}

constexpr DoubleDouble operator-(DoubleDouble x) { return quick_two_sum(-x.hi, -x.lo); }
constexpr DoubleDouble operator-(DoubleDouble x, DoubleDouble y) { return x + -y; }
constexpr DoubleDouble& operator+=(DoubleDouble& x, DoubleDouble y) { return x = x + y; }

constexpr DoubleDouble operator*(DoubleDouble x, DoubleDouble y) {
  const DoubleDouble p = two_prod(x.hi, y.hi);
  return quick_two_sum(p.hi, p.lo + (x.hi * y.lo + y.hi * x.lo));
}

constexpr DoubleDouble operator/(DoubleDouble x, DoubleDouble y) {
  const double q = x.hi / y.hi;
  const DoubleDouble u = two_prod(q, y.hi);
  return quick_two_sum(q, ((((x.hi - u.hi) - u.lo) + x.lo) - q * y.lo) / y.hi);
}

/// Zero for zero, and NaN for a negative number.
DoubleDouble dd_sqrt(DoubleDouble x);

}  // namespace quorvex
