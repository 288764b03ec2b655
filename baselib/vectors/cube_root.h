#pragma once

#include <cmath>

namespace quorvex {

/// The cube root of a >= 0 by Newton's method from the estimate b, usually sqrt(a). An estimate of
/// 0 gives 0; an infinite or NaN argument comes back unchanged.
inline double cube_root(double a, double b) {
  if (!std::isfinite(a)) return a;
  if (b == 0) return b;
  double step;
  do {
    step = (a / (b * b) - b) / 3;
    b += step;
  } while (std::fabs(step) > 1e-9 * std::fabs(b));
  return b;
}

}  // namespace quorvex
