#include "baselib/vectors/random.h"

#include <ctime>

namespace quorvex {
namespace {

struct Congruence {
  int multiplier, increment, modulus;

  int step(int& state) const { return state = (multiplier * state + increment) % modulus; }
  double reciprocal() const { return 1.0 / modulus; }
};

constexpr Congruence kCoarse{7141, 54772, 259200};
constexpr Congruence kFine{8121, 28411, 134456};
constexpr Congruence kShuffle{4561, 51349, 243000};

RanTable& global_generator() {
  static RanTable generator;
  return generator;
}

}  // namespace

double RanTable::fresh_deviate() {
  return (kCoarse.step(ix1_) + kFine.step(ix2_) * kFine.reciprocal()) * kCoarse.reciprocal();
}

void RanTable::seed(int value) {
  Locker lock(mutex_, "RanTable::seed");
  ix1_ = (unsigned(value) + kCoarse.increment) % kCoarse.modulus;
  ix2_ = kCoarse.step(ix1_) % kFine.modulus;
  ix3_ = kCoarse.step(ix1_) % kShuffle.modulus;
  for (double& slot : table_) slot = fresh_deviate();
}

void RanTable::seed_from_clock() { seed(static_cast<int>(std::time(nullptr))); }

double RanTable::next() {
  Locker lock(mutex_, "RanTable::next");
  double& slot = table_[kSlots * kShuffle.step(ix3_) / kShuffle.modulus];
  const double result = slot;
  slot = fresh_deviate();
  return result;
}

void RanTable::print(FILE* file) {
  Locker lock(mutex_, "RanTable::print");
  std::fprintf(file, "RANTABLE @%p IX(%d,%d,%d) RM(%g,%g)\nTABLE:\n", static_cast<void*>(this),
               ix1_, ix2_, ix3_, kCoarse.reciprocal(), kFine.reciprocal());
  for (int j = 0; j < kSlots; ++j) std::fprintf(file, "[%d] %g\n", j, table_[j]);
}

double ranf() { return global_generator().next(); }

void ranf_seed(int value) { global_generator().seed(value); }

}  // namespace quorvex
