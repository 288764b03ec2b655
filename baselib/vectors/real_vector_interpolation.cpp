// A DVector as the samples of a function of one variable.
#include <optional>

#include "baselib/vectors/real_vector.h"

namespace quorvex {
namespace {

/// The value that continues the samples beyond their ends; a single sample holds everywhere.
std::optional<double> end_value(const DVector& y, const DVector& x, double t) {
  if (y.len < 2 || t < x[1]) return y[y.len > 0 ? 1 : 0];
  if (t > x[y.len]) return y.back();
  return std::nullopt;
}

/// The interval of t, its width, and the linear weights of its two ends.
struct SplinePiece {
  SplinePiece(const DVector& x, int* hint, long double t)
      : i(x.locate(double(t), hint)),
        h(static_cast<long double>(x[i + 1]) - x[i]),
        a((x[i + 1] - t) / h),
        b((t - x[i]) / h) {}
  int i;
  long double h, a, b;
};

constexpr double kSixth = 1.0 / 6;

}  // namespace

double DVector::interpolate(const DVector& x, int* hint, double t) const {
  if (const auto value = end_value(*this, x, t)) return *value;
  const int i = x.locate(t, hint);
  const double s = (t - x[i]) / (x[i + 1] - x[i]);
  return data[i + 1] * s + (1 - s) * data[i];
}

double DVector::interpolate_linear(const DVector& y, const DVector& x, int* hint, double t) {
  if (y.len < 2) return y.back();
  const int i = x.locate(t, hint);
  const double h = x[i + 1] - x[i];
  return (x[i + 1] - t) / h * y[i] + (t - x[i]) / h * y[i + 1];
}

void DVector::parabolic_coefficients(DVector& a, DVector& b, const DVector& x) const {
  for (DVector* terms : {&a, &b}) {
    if (terms->len != x.len) terms->resize(x.len);
    terms->fill(0);
  }
  for (int i = 2; i < x.len; ++i) {
    const double h1 = x[i] - x[i - 1], h2 = x[i + 1] - x[i], rise = data[i] - data[i - 1];
    a[i] = ((data[i + 1] - data[i]) * h1 - h2 * rise) / (h2 * h1 * (x[i + 1] - x[i - 1]));
    b[i] = a[i] * h1 + rise / h1;
  }
}

double DVector::parabolic_interpolate(const DVector& a, const DVector& b, const DVector& x,
                                      int* hint, double t) const {
  if (len < 3) return interpolate(x, hint, t);  // No node has two neighbours.
  if (const auto value = end_value(*this, x, t)) return *value;
  const auto parabola = [&](int k) { return (a[k] * (t - x[k]) + b[k]) * (t - x[k]) + data[k]; };
  const int i = x.locate(t, hint);
  if (i == 1) return parabola(2);
  if (i == len - 1) return parabola(i);
  const double d1 = t - x[i], d2 = t - x[i + 1];
  return (parabola(i + 1) * d1 - parabola(i) * d2) / (d1 - d2);
}

void DVector::spline_coefficients(DVector& y2, const DVector& x) const {
  const int n = x.len;
  if (y2.len != n) y2.resize(n);
  y2.fill(0);
  DVector u(n);
  for (int i = 2; i < n; ++i) {
    const double span = x[i + 1] - x[i - 1];
    const double sigma = (x[i] - x[i - 1]) / span;
    const double pivot = sigma * y2[i - 1] + 2;
    const double kink =
        (data[i + 1] - data[i]) / (x[i + 1] - x[i]) - (data[i] - data[i - 1]) / (x[i] - x[i - 1]);
    y2[i] = (sigma - 1) / pivot;
    u[i] = (6 * kink / span - sigma * u[i - 1]) / pivot;
  }
  for (int k = n - 1; k >= 1; --k) y2[k] = y2[k] * y2[k + 1] + u[k];
}

double DVector::spline_interpolate(const DVector& y2, const DVector& x, int* hint, double t) const {
  if (const auto value = end_value(*this, x, t)) return *value;
  const auto [i, h, a, b] = SplinePiece(x, hint, t);
  return a * data[i] + b * data[i + 1] +
         ((a * a * a - a) * y2[i] + (b * b * b - b) * y2[i + 1]) * h * (h * kSixth);
}

double DVector::spline_slope(const DVector& y2, const DVector& x, int* hint, double t) const {
  if (len < 2) return 0;
  const auto [i, h, a, b] = SplinePiece(x, hint, t);
  return (static_cast<long double>(data[i + 1]) - data[i]) / h -
         h * kSixth * ((3 * a * a - 1) * y2[i] - (3 * b * b - 1) * y2[i + 1]);
}

double DVector::trapezoid(const DVector& x) const {
  long double sum = 0;
  for (int i = 1; i <= len; ++i) sum += (x[i < len ? i + 1 : i] - x[i > 1 ? i - 1 : i]) * data[i];
  return 0.5 * sum;
}

void DVector::cumulative_trapezoid(const DVector& y, const DVector& x) {
  if (len != x.len) resize(x.len);
  if (len == 0) return;
  long double previous = y[1];  // Kept aside because y may be this vector.
  data[1] = 0;
  for (int i = 2; i <= len; ++i) {
    const long double height = (y[i] + previous) * 0.5;
    previous = y[i];
    data[i] = data[i - 1] + height * (static_cast<long double>(x[i]) - x[i - 1]);
  }
}

}  // namespace quorvex
