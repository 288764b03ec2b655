#include "baselib/vectors/dd_vector.h"

#include <algorithm>

#include "baselib/runtime/errors.h"

namespace quorvex {

void DDVector::assign_doubles(const DVector& values) {
  fit(values.len, values.capacity());
  std::copy(values.begin(), values.end(), begin());
}

void DDVector::to_doubles(DVector& out) const {
  if (out.capacity() < len) out.resize(len, capacity());
  out.len = len;
  for (int i = 1; i <= len; ++i) out[i] = double(data[i]);
}

void DDVector::normalize() {
  for (DoubleDouble& value : *this) value = quick_two_sum(value.hi, value.lo);
}

template <class Product>
void DDVector::set_products(const auto& a, const auto& b) {
  if (b.len < a.len) length_error(a.len, b.len, "DDVector::prod");
  fit(a.len, std::min(a.capacity(), b.capacity()));
  for (int i = 1; i <= len; ++i) data[i] = Product(a[i]) * Product(b[i]);
}

void DDVector::prod_mixed(const DVector& a, const DDVector& b) { set_products<DoubleDouble>(a, b); }
void DDVector::prod_mixed(const DDVector& a, const DVector& b) { set_products<DoubleDouble>(a, b); }
void DDVector::prod_doubles(const DVector& a, const DVector& b) { set_products<double>(a, b); }

}  // namespace quorvex
