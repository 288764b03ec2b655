#include "engine/expr/scalar_functions.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "baselib/geometry/special_functions.h"
#include "baselib/runtime/numeric.h"

namespace quorvex::scalar_functions {
namespace {

using enum Op;

double bessel(Op op, int order, double x) {
  const int n = std::abs(order);
  const double sign = order < 0 && n % 2 == 1 ? -1 : 1;
  switch (op) {
    case besjop: return sign * (n == 0 ? bessel_j0(x) : n == 1 ? bessel_j1(x) : bessel_jn(n, x));
    case besyop: return sign * (n == 0 ? bessel_y0(x) : n == 1 ? bessel_y1(x) : bessel_yn(n, x));
    case besiop: return n == 0 ? bessel_i0(x) : n == 1 ? bessel_i1(x) : bessel_in(n, x);
    default: return n == 0 ? bessel_k0(x) : n == 1 ? bessel_k1(x) : bessel_kn(n, x);
  }
}

/// 1 where a > 0 > b, with both edges softened.
double pulse(double a, double b) {
  const double edge = (a - b) * kPulseEdge;
  if (a < -edge || b > edge) return 0;
  if (a < edge) return half_erfc(-4 * a / edge);
  return b > -edge ? half_erfc(4 * b / edge) : 1;
}

}  // namespace

// clang-format off
double unary(Op op, int index, double x) {
  switch (op) {
    case negateop: return -x;
    case intpower: return ipow(x, index);
    case square: return x * x;
    case sqrt: return x < 0 ? -std::sqrt(-x) : std::sqrt(x);
    case round: return std::floor(x + 0.5);
    case abs: return std::abs(x);
    case acosop: return std::acos(std::clamp(x, -1.0, 1.0));
    case asinop: return std::asin(std::clamp(x, -1.0, 1.0));
    case atanop: return std::atan(x);
    case besjop: case besyop: case besiop: case beskop: return bessel(op, index, x);
    case cosop: return std::cos(x);
    case coshop: return std::cosh(x);
    case erfcop: return erfc_approx(x);
    case erfop: return 1 - erfc_approx(x);
    case expop: return x < -kExpLimit ? 0 : x > kExpLimit ? 1e300 : std::exp(x);
    case log10op: return std::log(std::max(x, kTiny)) / kLn10;
    case logop: return std::log(std::max(x, kTiny));
    case recipop: return 1 / x;
    case signop: return x < 0 ? -1 : 1;
    case sinop: return std::sin(x);
    case sinhop: return std::sinh(x);
    case tanop: return std::tan(x);
    case tanhop: return std::tanh(x);
    case ustepf: return x < 0 ? 0 : 1;
    case lognot: return x > 0 ? 0 : 1;
    case gamma: return gamma_function(x);
    case eifun: return Ei(x);
    case expint: return Expint(index, x);
    case fuzzop:
      if (index == 0) return std::clamp(x, -0.5, 0.5);
      return index == 1 ? kSwageScale * std::atan(kSwageRate * x) : 0;
    default: return x;
  }
}

double binary(Op op, double a, double b) {
  switch (op) {
    case addop: return a + b;
    case subop: return a - b;
    case mulop: return a * b;
    case divop: return a / b;
    case modop: return std::fmod(a, b);
    case powerop: return std::pow(a, b);
    case atan2op: return std::atan2(a, b);
    case atan2v6op: {
      const double angle = std::atan2(a, b);
      return angle < 0 ? angle + 2 * std::numbers::pi : angle;
    }
    case minop: return a < b ? a : b;
    case maxop: return b > a ? b : a;
    case urampf: return a < 0 ? 0 : b < 0 ? a / (a - b) : 1;
    case upulsef: return pulse(a, b);
    case ltnop: return a < b;
    case leqop: return a <= b;
    case equop: return a == b;
    case neqop: return a != b;
    case geqop: return a >= b;
    case gtrop: return a > b;
    case logor: return a > 0 || b > 0;
    case logand: return a > 0 && b > 0;
    default: return Gammaq1(a, std::max(b, 0.0));
  }
}
// clang-format on

}  // namespace quorvex::scalar_functions
