#include "baselib/geometry/special_functions.h"

#include <cmath>
#include <numbers>

#include "baselib/geometry/polynomial.h"
#include "baselib/runtime/errors.h"

namespace quorvex {
namespace {

constexpr double kTolerance = 1e-9;
constexpr double kEuler = 0.5772156649;
constexpr double kHuge = 1e37f;
constexpr double kTiny = 1e-37f;

double erfc_tail(double x, std::initializer_list<double> coefficients) {
  const double t = 1 / (1 + 0.3275911 * x);
  return t * horner(t, coefficients) * std::exp(-x * x);
}

/// Q(a, x) by whichever expansion converges there.
double upper_gamma(double a, double x, const char* complaint) {
  if (!(x >= 0 && a > 0)) uncle(complaint);
  const double g = log_gamma(a);
  return x < a + 1 ? 1 - gammap_series(a, x, g) : gammaq_fraction(a, x, g);
}

double expint_fraction(int n, double x) {
  double b = x + n, c = kHuge, d = 1 / b, h = d;
  for (int i = 1; i <= 99; ++i) {
    const double an = -i * (n - 1.0 + i);
    b += 2;
    d = 1 / (an * d + b);
    c = b + an / c;
    h *= c * d;
    if (std::fabs(c * d - 1) < kTolerance) return h * std::exp(-x);
  }
  uncle("Expint: Continued Fraction failed");
}

double expint_series(int n, double x) {
  const int m = n - 1;
  double sum = m != 0 ? 1.0 / m : -std::log(x) - kEuler;
  double fact = 1;
  for (int i = 1; i <= 99; ++i) {
    fact *= -x / i;
    double term;
    if (i != m) {
      term = -fact / (i - m);
    } else {
      double psi = -kEuler;
      for (int k = 1; k <= m; ++k) psi += 1.0 / k;
      term = fact * (psi - std::log(x));
    }
    sum += term;
    if (std::fabs(term) < std::fabs(sum) * kTolerance) return sum;
  }
  uncle("Expint: Series failed");
}

}  // namespace

double erfc_approx(double x) {
  if (!(x < 10)) return 0;
  if (x < 0) return 2 - erfc_approx(-x);
  return erfc_tail(x, {0.254829592, -0.284496736, 1.421413741, -1.453152027, 1.061405429});
}

double half_erfc(double x) {
  const double ax = std::fabs(x);
  const double e =
      ax > 10 ? 0 : erfc_tail(ax, {0.254829592, -0.28449674, 1.4214137, -1.453152, 1.0614054});
  return x < 0 ? (2 - e) / 2 : e / 2;
}

double log_gamma(double x) {
  double series = 1.000000000190015, y = x;
  for (double c : {76.1800917294715, -86.5053203294168, 24.0140982408309, -1.23173957245015,
                   0.00120865097386618, -5.395239384953e-6})
    series += c / ++y;
  return std::log(2.506628274631 * series / x) - (x + 5.5 - (x + 0.5) * std::log(x + 5.5));
}

double gamma_function(double x) { return std::exp(log_gamma(x)); }

double gammap_series(double a, double x, double log_gamma_a) {
  if (x < 0) uncle("Gammap: X < 0");
  if (x == 0) return 0;
  double term = 1 / a, sum = term;
  for (int i = 1; i <= 100; ++i) {
    term *= x / (a + i);
    sum += term;
    if (std::fabs(term) < std::fabs(sum) * kTolerance)
      return sum * std::exp(a * std::log(x) - x - log_gamma_a);
  }
  uncle("Gammap: Iteration failure");
}

double gammaq_fraction(double a, double x, double log_gamma_a) {
  const auto floored = [](double v) { return std::fabs(v) < kTiny ? kTiny : v; };
  double b = x + 1 - a, c = kHuge, d = 1 / b, h = d;
  for (int i = 1; i <= 101; ++i) {
    const double an = -i * (i - a);
    b += 2;
    d = 1 / floored(an * d + b);
    c = floored(b + an / c);
    h *= d * c;
    if (std::fabs(d * c - 1) < kTolerance) break;
  }
  return h * std::exp(a * std::log(x) - x - log_gamma_a);
}

double Gammap(double a, double x) {
  if (!(x >= 0 && a > 0)) uncle("Gammap: Illegal argument");
  const double g = log_gamma(a);
  return x < a + 1 ? gammap_series(a, x, g) : 1 - gammaq_fraction(a, x, g);
}

double Gammaq(double a, double x) { return upper_gamma(a, x, "Gammaq: Illegal argument"); }

double Gammaq1(double a, double x) {
  return upper_gamma(a, x, "Gammaq1: Illegal argument") * gamma_function(a);
}

double Expint(int n, double x) {
  if (n < 0 || x < 0 || (x == 0 && n <= 1)) uncle("Expint: Bad Arguments");
  if (n == 0) return std::exp(-x) / x;
  if (x == 0) return 1.0 / (n - 1);
  return x > 1 ? expint_fraction(n, x) : expint_series(n, x);
}

double Ei(double x) {
  if (x <= 0) uncle("Ei: Bad Argument");
  if (x < kTiny) return std::log(x) + kEuler;
  double sum = 0, previous = 1;
  if (x <= 20.72326583694641) {
    for (int k = 1; k <= 99; ++k) {
      previous *= x / k;
      sum += previous / k;
      if (previous / k < sum * kTolerance) return sum + std::log(x) + kEuler;
    }
    uncle("Ei: Series failed");
  }
  for (int k = 1; k <= 99; ++k) {
    const double term = previous * k / x;
    sum += term < previous ? term : -previous;
    if (term < kTolerance || term >= previous) return std::exp(x) * (1 + sum) / x;
    previous = term;
  }
  uncle("Ei: Series diverges");
}

double direction_angle(double x1, double y1, double x2, double y2) {
  const double angle = std::atan2(y2 - y1, x2 - x1);
  return angle < 0 ? angle + 2 * std::numbers::pi : angle;
}

}  // namespace quorvex
