// Uniform random numbers that are the same on every platform.
#pragma once

#include <cstdio>

#include "baselib/runtime/mutex.h"

namespace quorvex {

/// Three linear congruential generators feeding a shuffle table. Safe to share between threads.
class RanTable {
 public:
  RanTable() { seed_from_clock(); }
  explicit RanTable(int value) { seed(value); }

  void seed(int value);
  void seed_from_clock();
  /// A deviate in [0, 1).
  double next();
  void print(FILE* file);

 private:
  static constexpr int kSlots = 97;

  double fresh_deviate();

  int ix1_ = 0, ix2_ = 0, ix3_ = 0;
  double table_[kSlots] = {};
  Mutex mutex_;
};

/// A deviate in [0, 1) from the global generator, which starts from the clock.
double ranf();
void ranf_seed(int value);

}  // namespace quorvex
