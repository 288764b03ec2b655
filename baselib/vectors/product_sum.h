// Sums of products that keep the bits a double drops, for kernels that run on vectors of doubles.
#pragma once

#include <cmath>

namespace quorvex {

/// Adds a b to a sum of products kept as a running double `high` and the running sum `low` of
/// what its roundings lost (Ogita, Rump and Oishi, "Accurate sum and dot product", 2005): the
/// product is split exactly into its rounded value and its error by a fused multiply-add, and the
/// addition's error is caught by Knuth's two-sum. The total high + low is as accurate as a sum
/// carried in twice the precision of a double and rounded once, which is more than an 80-bit sum
/// keeps, and every operation is a double one, so that kernels can run the sums of neighbouring
/// lanes on one vector instruction. The bits depend only on the order of the terms, on any
/// processor (without fused instructions `std::fma` is slower, not different). A product or a
/// partial sum beyond about 1e308, and an infinite term, make the total NaN: a kernel that must
/// keep them sums such a row again in extended precision.
[[gnu::always_inline]] inline void product_sum_add(double& high, double& low, double a, double b) {
  const double product = a * b;
  const double error = std::fma(a, b, -product);
  const double sum = high + product;
  const double back = sum - high;
  low += ((high - (sum - back)) + (product - back)) + error;
  high = sum;
}

}  // namespace quorvex
