// The element functions of DVector, and the conversions and views beside it.
#include <algorithm>
#include <cmath>

#include "baselib/runtime/errors.h"
#include "baselib/vectors/random.h"
#include "baselib/vectors/real_vector.h"
#include "baselib/vectors/string_vector.h"

namespace quorvex {
namespace {

void check_subvector(const DVector& whole, const DVector& part, int at) {
  if (part.len > 0 && (at < 1 || part.len > whole.len - at + 1)) uncle("Subvector overrun");
}

BString default_text(double x) {
  BString text;
  text.set_real(x);
  return text;
}

}  // namespace

DVector& DVector::assign_scaled(const DVector& other, double c) {
  if (this != &other) fit(other.len, other.capacity());
  set_scaled(c, other);
  return *this;
}

DVector& DVector::set_reciprocal(const DVector& other) {
  size_like(other);
  for (int i = 1; i <= len; ++i) data[i] = other.data[i] == 0 ? 1e300 : 1 / other.data[i];
  return *this;
}

DVector& DVector::assign_sqrt(const DVector& other) {
  size_like(other);
  for (int i = 1; i <= len; ++i) {
    if (!(other.data[i] >= 0)) trap("Negative Square Root");
    data[i] = std::sqrt(other.data[i]);
  }
  return *this;
}

DVector& DVector::assign_sqrt_abs(const DVector& other) {
  size_like(other);
  for (int i = 1; i <= len; ++i) data[i] = std::sqrt(std::abs(other.data[i]));
  return *this;
}

void DVector::random_fill(double a, double b) {
  for (double& x : *this) x = ranf() * (b - a) + a;
}

void DVector::set_subvector(const DVector& other, int at) {
  check_subvector(*this, other, at);
  for (int k = 1; k <= other.len; ++k) data[at + k - 1] = other.data[k];
}

void DVector::add_subvector(const DVector& other, int at) {
  check_subvector(*this, other, at);
  for (int k = 1; k <= other.len; ++k) data[at + k - 1] += other.data[k];
}

void DVector::extent(double* out) const {
  Extremes<double> record;
  extent_index(record);
  out[0] = record.min;
  out[1] = record.max;
}

void DVector::print_labeled(FILE* file, int from, int to, const NVector& keys,
                            const LVector& numbers, const BStringVector& names,
                            const char* title) const {
  std::fprintf(file, "%s\n", title);
  for (int i = std::max(from, 1); i <= std::min(to, len); ++i)
    std::fprintf(file, "(%s.%d) %8s\n", names[keys[i]].c_str(), numbers[i],
                 default_text(data[i]).c_str());
}

void DVector::print_named(FILE* file, int from, int to, const NVector& keys,
                          const BStringVector& names, const char* title) const {
  std::fprintf(file, "%s\n", title);
  for (int i = std::max(from, 1); i <= std::min(to, len); ++i)
    std::fprintf(file, "(%s) %8s\n", names[keys[i]].c_str(), default_text(data[i]).c_str());
}

void DVectorRef::create(int length, int cap) {
  trap(format_text("CREATE DVECTORREF(%d,%d) was(%d,%d,%p)", length, cap, len, capacity(),
                   address()));
}

void DVectorRef::resize(int length, int cap) {
  trap(format_text("RESIZE DVECTORREF(%d,%d) was(%d,%d,%p)", length, cap, len, capacity(),
                   address()));
}

void DVectorRef::release() {
  trap(format_text("RELEASE DVECTORREF was(%d,%d,%p)", len, capacity(), address()));
}

SVector& SVector::assign_double(const DVector& values) {
  fit(values.len, values.capacity());
  std::copy(values.begin(), values.end(), begin());
  return *this;
}

}  // namespace quorvex
