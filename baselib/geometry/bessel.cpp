#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "baselib/geometry/polynomial.h"
#include "baselib/geometry/special_functions.h"

namespace quorvex {
namespace {

constexpr double kTwoOverPi = 0.636619772;
/// Downward recurrences are rescaled at this size, to keep them from overflowing.
constexpr double kRescale = 1e10;

/// Hankel's form for x >= 8: J = amplitude (p cos - q sin), Y = amplitude (p sin + q cos).
struct Asymptotic {
  double amplitude, phase, p, q;
  double j() const { return amplitude * (std::cos(phase) * p - std::sin(phase) * q); }
  double y() const { return amplitude * (std::sin(phase) * p + std::cos(phase) * q); }
};

Asymptotic asymptotic0(double x, double last_q) {
  const double z = 8 / x, y = z * z;
  return {std::sqrt(kTwoOverPi / x), x - 0.785398164,
          horner(y, {1.0, -0.001098628627, 2.734510407e-5, -2.073370639e-6, 2.093887211e-7}),
          z * horner(y, {-0.01562499995, 1.430488765e-4, -6.911147651e-6, 7.621095161e-7, last_q})};
}

Asymptotic asymptotic1(double x) {
  const double z = 8 / x, y = z * z;
  return {std::sqrt(kTwoOverPi / x), x - 2.356194491,
          horner(y, {1.0, 0.00183105, -3.516396496e-5, 2.457520174e-6, -2.40337019e-7}),
          z * horner(y, {0.04687499995, -2.002690873e-4, 8.449199096e-6, -8.8228987e-7,
                         1.05787412e-7})};
}

/// f(j+1) = (2j/x) f(j) + sign f(j-1), from orders 0 and 1 up to order n >= 1.
double recur_upward(int n, double x, double below, double value, double sign) {
  for (int j = 1; j < n; ++j) {
    const double above = 2.0 * j / x * value + sign * below;
    below = value;
    value = above;
  }
  return value;
}

/// The unnormalised results of Miller's recurrence f(j-1) = (2j/x) f(j) + sign f(j+1).
struct Miller {
  double order_n = 0, order_0 = 1, even_sum = 0;
};

Miller recur_downward(int n, long start, double x, double sign) {
  Miller f;
  double above = 0;
  for (long j = start; j >= 1; --j) {
    const double below = 2.0 * j / x * f.order_0 + sign * above;
    above = f.order_0;
    f.order_0 = below;
    if (std::fabs(below) > kRescale)
      for (double* v : {&f.order_0, &above, &f.order_n, &f.even_sum}) *v /= kRescale;
    if (j % 2 == 1) f.even_sum += f.order_0;
    if (j - 1 == n) f.order_n = f.order_0;
  }
  return f;
}

double odd_sign(int n) { return n % 2 != 0 ? -1 : 1; }

}  // namespace

double bessel_j0(double x) {
  if (std::fabs(x) >= 8) return asymptotic0(std::fabs(x), -9.34935152e-8).j();
  return horner(x * x, {57568490574.0, -13362590354.0, 651619640.7, -11214424.18, 77392.33017,
                        -184.9052456}) /
         horner(x * x, {57568490411.0, 1029532985.0, 9494680.718, 59272.64853, 267.8532712, 1.0});
}

double bessel_j1(double x) {
  if (std::fabs(x) >= 8) return (x < 0 ? -1 : 1) * asymptotic1(std::fabs(x)).j();
  return x *
         horner(x * x, {72362614232.0, -7895059235.0, 242396853.1, -2972611.439, 15704.4826,
                        -30.16036606}) /
         horner(x * x, {144725228442.0, 2300535178.0, 18583304.74, 99447.43394, 376.9991397, 1.0});
}

double bessel_y0(double x) {
  if (x >= 8) return asymptotic0(x, -9.34945152e-8).y();
  return horner(x * x, {-2957821389.0, 7062834065.0, -512359803.6, 10879881.29, -86327.92757,
                        228.4622733}) /
             horner(x * x,
                    {40076544269.0, 745249964.8, 7189466.438, 47447.2647, 226.1030244, 1.0}) +
         kTwoOverPi * bessel_j0(x) * std::log(x);
}

double bessel_y1(double x) {
  if (x >= 8) return asymptotic1(x).y();
  return x *
             horner(x * x, {-4.900604943e12, 1.27527439e12, -51534381390.0, 734926455.1,
                            -4237922.726, 8511.937935}) /
             horner(x * x, {2.49958057e13, 4.244419664e11, 3733650367.0, 22459040.02, 102042.605,
                            354.9632885, 1.0}) +
         kTwoOverPi * (bessel_j1(x) * std::log(x) - 1 / x);
}

double bessel_jn(int n, double x) {
  if (n < 0) return odd_sign(n) * bessel_jn(-std::max(n, -0x7fffffff), x);
  if (n <= 1) return n == 0 ? bessel_j0(x) : bessel_j1(x);
  if (x == 0) return 0;
  const double ax = std::fabs(x), sign = x < 0 ? odd_sign(n) : 1;
  if (ax > n) return sign * recur_upward(n, ax, bessel_j0(ax), bessel_j1(ax), -1);
  const long start = 2 * ((n + static_cast<long>(std::sqrt(40.0 * n))) / 2);
  const Miller f = recur_downward(n, start, ax, -1);
  return sign * f.order_n / (2 * f.even_sum - f.order_0);
}

double bessel_yn(int n, double x) {
  if (n < 0) return odd_sign(n) * bessel_yn(-std::max(n, -0x7fffffff), x);
  if (x == 0) return 0;
  return n == 0 ? bessel_y0(x) : recur_upward(n, x, bessel_y0(x), bessel_y1(x), -1);
}

// I0, I1, K0 and K1 follow Abramowitz and Stegun 9.8.1 to 9.8.8.
double bessel_i0(double x) {
  const double ax = std::fabs(x), t = ax / 3.75;
  if (t < 1)
    return horner(t * t, {1.0, 3.5156229, 3.0899424, 1.2067492, 0.2659732, 0.0360768, 0.0045813});
  return std::exp(ax) / std::sqrt(ax) *
         horner(1 / t, {0.39894228, 0.01328592, 0.00225319, -0.00157565, 0.00916281, -0.02057706,
                        0.02635537, -0.01647633, 0.00392377});
}

double bessel_i1(double x) {
  const double ax = std::fabs(x), t = ax / 3.75;
  if (t < 1)
    return x * horner(t * t, {0.5, 0.87890594, 0.51498869, 0.15084934, 0.02658733, 0.00301532,
                              0.00032411});
  return std::copysign(std::exp(ax) / std::sqrt(ax), x) *
         horner(1 / t, {0.39894228, -0.03988024, -0.00362018, 0.00163801, -0.01031555, 0.02282967,
                        -0.02895312, 0.01787654, -0.00420059});
}

double bessel_k0(double x) {
  if (x <= 2)
    return -std::log(x / 2) * bessel_i0(x) +
           horner(x * x / 4, {-0.57721566, 0.42278420, 0.23069756, 0.03488590, 0.00262698,
                              0.00010750, 0.00000740});
  return std::exp(-x) / std::sqrt(x) *
         horner(2 / x, {1.25331414, -0.07832358, 0.02189568, -0.01062446, 0.00587872, -0.00251540,
                        0.00053208});
}

double bessel_k1(double x) {
  if (x <= 2)
    return std::log(x / 2) * bessel_i1(x) +
           horner(x * x / 4, {1.0, 0.15443144, -0.67278579, -0.18156897, -0.01919402, -0.00110404,
                              -0.00004686}) /
               x;
  return std::exp(-x) / std::sqrt(x) *
         horner(2 / x, {1.25331414, 0.23498619, -0.03655620, 0.01504268, -0.00780353, 0.00325614,
                        -0.00068245});
}

double bessel_in(int n, double x) {
  n = std::abs(std::max(n, -0x7fffffff));
  if (n <= 1) return n == 0 ? bessel_i0(x) : bessel_i1(x);
  if (x == 0 || std::isnan(x)) return x;
  // The start order must lie well above the argument too; I0 overflows before 750.
  const double reach = std::max<double>(n, std::min(std::fabs(x), 750.0));
  const long start = 2 * (n + static_cast<long>(std::sqrt(40 * reach)));
  const Miller f = recur_downward(n, start, std::fabs(x), 1);
  return (x < 0 ? odd_sign(n) : 1) * f.order_n / f.order_0 * bessel_i0(x);
}

double bessel_kn(int n, double x) {
  n = std::abs(std::max(n, -0x7fffffff));
  if (x == 0) return 0;
  return n == 0 ? bessel_k0(x) : recur_upward(n, x, bessel_k0(x), bessel_k1(x), 1);
}

}  // namespace quorvex
