#include "baselib/linalg/norm_accumulator.h"

#include <cmath>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/numeric.h"
#include "baselib/vectors/cube_root.h"

namespace quorvex {
namespace {

constexpr double kSaturated = 1e300;
constexpr int kMaxPower = 16;

}  // namespace

void NormAccumulator::set_power(int p) {
  p_ = p;
  sum = 0;
  count = 0;
  limit = p < 2 ? kSaturated : std::exp(std::log(kSaturated) / p);
}

void NormAccumulator::add(int i, double x) {
  const double magnitude = std::abs(x);
  ++count;
  sum = magnitude > limit ? kSaturated : sum + power(x);
  if (magnitude > largest) {
    largest = magnitude;
    index = i;
  }
}

void NormAccumulator::merge(const NormAccumulator& other) {
  count += other.count;
  sum += other.sum;
}

double NormAccumulator::power(double x) const {
  if (std::abs(x) > limit) return kSaturated;
  if (p_ < 1 || p_ > kMaxPower) uncle("Bad Norm Selector");
  return ipow(std::abs(x), p_);
}

double NormAccumulator::root(double y) const {
  using std::sqrt;
  switch (p_) {
    case 1: return y;
    case 2: return sqrt(y);
    case 3: return cube_root(y, sqrt(y));
    case 4: return sqrt(sqrt(y));
    case 6: return cube_root(sqrt(y), sqrt(sqrt(y)));
    case 8: return sqrt(sqrt(sqrt(y)));
    case 16: return sqrt(sqrt(sqrt(sqrt(y))));
    default: return std::exp(std::log(y) / p_);
  }
}

}  // namespace quorvex
