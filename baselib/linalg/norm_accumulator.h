#pragma once

namespace quorvex {

/// The power mean, for a power from 1 to 16, of a stream of magnitudes. A NaN makes it NaN.
class NormAccumulator {
 public:
  int count = 0;
  double limit = 0;    ///< The largest magnitude that is raised to the power.
  double sum = 0;      ///< Of the powers; a magnitude beyond the limit makes it 1e300.
  double largest = 0;  ///< The largest magnitude,
  int index = 0;       ///< and the index it was first given with.

  explicit NormAccumulator(int p = 2) { set_power(p); }

  /// Also clears the sum and the count.
  void set_power(int p);
  int exponent() const { return p_; }
  void reset() { *this = NormAccumulator(p_); }
  void add(int i, double x);
  /// Takes in the other's sum and count.
  void merge(const NormAccumulator& other);

  double power(double x) const;
  double root(double y) const;
  double mean() const { return count > 0 ? sum / count : sum; }
  double norm() const { return count > 0 ? root(mean()) : 0; }

 private:
  int p_ = 0;
};

}  // namespace quorvex
