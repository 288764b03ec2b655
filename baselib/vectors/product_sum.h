// Sums of products that keep the bits a double drops, for kernels that run on vectors of doubles.
#pragma once

#include <cmath>

namespace quorvex {

/// A sum of products of doubles as a running double and the running sum of what its roundings
/// lost (Ogita, Rump and Oishi, "Accurate sum and dot product", 2005): each product is split
/// exactly into its rounded value and its error by a fused multiply-add, and each addition's error
/// is caught by Knuth's two-sum. The total is as accurate as a sum carried in twice the precision
/// of a double and rounded once, which is more than an 80-bit sum keeps, and every operation is a
/// double one, so that kernels can run the sums of neighbouring lanes on one vector instruction.
/// The bits depend only on the order of the terms, on any processor (without fused instructions
/// `std::fma` is slower, not different). Products beyond about 1e308 overflow, where an 80-bit sum
/// would have kept them.
struct ProductSum {
  double high = 0;
  double low = 0;

  void add(double a, double b) { add_product(high, low, a, b); }
  double total() const { return high + low; }

  /// The step of `add` on a sum kept as two doubles, for kernels that hold the halves of their
  /// lanes' sums in arrays of their own, where they vectorise.
  [[gnu::always_inline]] static void add_product(double& high, double& low, double a, double b) {
    const double product = a * b;
    const double error = std::fma(a, b, -product);
    const double sum = high + product;
    const double back = sum - high;
    low += ((high - (sum - back)) + (product - back)) + error;
    high = sum;
  }
};

}  // namespace quorvex
