#include "baselib/vectors/numeric_vector.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <functional>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/numeric.h"
#include "baselib/vectors/double_double.h"
#include "baselib/vectors/kernels.h"
#include "baselib/vectors/row_printer.h"

namespace quorvex {
namespace {

/// Integers add and multiply as unsigned numbers, which wrap instead of overflowing.
template <class T>
auto wrapping(T x) {
  if constexpr (std::is_integral_v<T>) {
    return std::make_unsigned_t<decltype(+x)>(x);
  } else {
    return x;
  }
}

/// out[i] = formula(operands[i]...) for i in first..last.
template <class T, class Formula>
void evaluate(T* out, int first, int last, Formula formula, const auto*... operands) {
  for (std::ptrdiff_t i = first; i <= last; ++i) out[i] = T(formula(wrapping(operands[i])...));
}

template <class T>
void print_number(FILE* file, T x, int width) {
  if constexpr (std::is_same_v<T, DoubleDouble>) {
    std::fprintf(file, "(%s,%s)", entry_text(x.hi, width).c_str(), entry_text(x.lo, width).c_str());
  } else if constexpr (std::is_floating_point_v<T>) {
    std::fprintf(file, " %s", entry_text(x, width).c_str());
  } else {
    std::fprintf(file, "%*lld", width, static_cast<long long>(std::make_signed_t<decltype(+x)>(x)));
  }
}

/// The bit pattern of a real number, or the two's complement of an integer.
template <class T>
unsigned long long hex_value(T x) {
  if constexpr (std::is_integral_v<T>) {
    return wrapping(x);
  } else if constexpr (std::is_same_v<T, float>) {
    return std::bit_cast<std::uint32_t>(x);
  } else {
    return std::bit_cast<std::uint64_t>(double(x));
  }
}

template <class T>
RowPrinter number_printer(FILE* file, const T* values, int width, int per_row) {
  return {file, per_row, [=](int i) { print_number(file, values[i], width); }};
}

}  // namespace

template <class T, ClassName Name>
void NumericVector<T, Name>::require(const Self& operand, int count, const char* label) {
  if (operand.len < count) length_error(count, operand.len, label);
}

template <class T, ClassName Name>
void NumericVector<T, Name>::size_for(const Self& a, const Self& b, const char* label) {
  require(b, a.len, label);
  this->fit(a.len, std::min(a.capacity(), b.capacity()));
}

template <class T, ClassName Name>
void NumericVector<T, Name>::size_like(const Self& other) {
  if (this->len != other.len || (!this->is_view() && this->capacity() < other.capacity()))
    this->resize(other.len, other.capacity());
}

// Range kernels.

template <class T, ClassName Name>
void NumericVector<T, Name>::copy_range(const Self& other, int first, int last) {
  if (first <= last && this != &other)
    std::copy(other.data + first, other.data + last + 1, this->data + first);
}

template <class T, ClassName Name>
void NumericVector<T, Name>::negate_range(int first, int last) {
  evaluate(this->data, first, last, std::negate(), this->data);
}

template <class T, ClassName Name>
void NumericVector<T, Name>::abs_range(int first, int last) {
  assign_abs_range(*this, first, last);
}

template <class T, ClassName Name>
void NumericVector<T, Name>::assign_abs_range(const Self& other, int first, int last) {
  if (this->len != other.len) this->resize(other.len);
  for (int i = first; i <= last; ++i) {
    const T x = other.data[i];
    this->data[i] = x < T() ? T(-wrapping(x)) : x;
  }
}

template <class T, ClassName Name>
void NumericVector<T, Name>::addw_range(const Self& other, int first, int last, T w) {
  evaluate(
      this->data, first, last, [w](auto x, auto y) { return x + y * wrapping(w); }, this->data,
      other.data);
}

template <class T, ClassName Name>
void NumericVector<T, Name>::subw_range(const Self& other, int first, int last, T w) {
  evaluate(
      this->data, first, last, [w](auto x, auto y) { return x - y * wrapping(w); }, this->data,
      other.data);
}

template <class T, ClassName Name>
void NumericVector<T, Name>::addc_range(int first, int last, T c) {
  evaluate(
      this->data, first, last, [c](auto x) { return x + wrapping(c); }, this->data);
}

template <class T, ClassName Name>
void NumericVector<T, Name>::subc_range(int first, int last, T c) {
  evaluate(
      this->data, first, last, [c](auto x) { return x - wrapping(c); }, this->data);
}

template <class T, ClassName Name>
void NumericVector<T, Name>::mulc_range(int first, int last, T c) {
  evaluate(
      this->data, first, last, [c](auto x) { return x * wrapping(c); }, this->data);
}

template <class T, ClassName Name>
void NumericVector<T, Name>::divc_range(int first, int last, T c) {
  evaluate(
      this->data, first, last, [c](auto x) { return T(x) / c; }, this->data);
}

template <class T, ClassName Name>
void NumericVector<T, Name>::sum_range(const Self& a, const Self& b, int first, int last) {
  evaluate(this->data, first, last, std::plus(), a.data, b.data);
}

template <class T, ClassName Name>
void NumericVector<T, Name>::diff_range(const Self& a, const Self& b, int first, int last) {
  evaluate(this->data, first, last, std::minus(), a.data, b.data);
}

template <class T, ClassName Name>
void NumericVector<T, Name>::prod_range(const Self& a, const Self& b, int first, int last) {
  evaluate(this->data, first, last, std::multiplies(), a.data, b.data);
}

template <class T, ClassName Name>
void NumericVector<T, Name>::quot_range(const Self& a, const Self& b, int first, int last) {
  evaluate(this->data, first, last, std::divides<T>(), a.data, b.data);
}

template <class T, ClassName Name>
void NumericVector<T, Name>::byteswap_range(const Self& other, int first, int last) {
  copy_range(other, first, last);
  for (int i = first; i <= last; ++i) reverse_bytes(this->data + i, sizeof(T));
}

// Whole vectors.

template <class T, ClassName Name>
NumericVector<T, Name>& NumericVector<T, Name>::copy(const Self& other, Pool* pool) {
  this->fit(other.len, other.capacity());
  run_kernel(pool, this->len, kLabel<Name, "::copy">.text,
             [&](int first, int last, int) { copy_range(other, first, last); });
  return *this;
}

template <class T, ClassName Name>
NumericVector<T, Name>& NumericVector<T, Name>::negate(Pool* pool) {
  run_kernel(pool, this->len, kLabel<Name, "::negate">.text,
             [&](int first, int last, int) { negate_range(first, last); });
  return *this;
}

template <class T, ClassName Name>
NumericVector<T, Name>& NumericVector<T, Name>::abs(Pool* pool) {
  run_kernel(pool, this->len, kLabel<Name, "::abs">.text,
             [&](int first, int last, int) { abs_range(first, last); });
  return *this;
}

template <class T, ClassName Name>
NumericVector<T, Name>& NumericVector<T, Name>::add(const Self& other, Pool* pool) {
  const char* label = kLabel<Name, "::add">.text;
  require(other, this->len, label);
  run_kernel(pool, this->len, label,
             [&](int first, int last, int) { add_range(other, first, last); });
  return *this;
}

template <class T, ClassName Name>
NumericVector<T, Name>& NumericVector<T, Name>::sub(const Self& other, Pool* pool) {
  const char* label = kLabel<Name, "::sub">.text;
  require(other, this->len, label);
  run_kernel(pool, this->len, label,
             [&](int first, int last, int) { sub_range(other, first, last); });
  return *this;
}

template <class T, ClassName Name>
NumericVector<T, Name>& NumericVector<T, Name>::mul(const Self& other, Pool* pool) {
  const char* label = kLabel<Name, "::mul">.text;
  require(other, this->len, label);
  run_kernel(pool, this->len, label,
             [&](int first, int last, int) { mul_range(other, first, last); });
  return *this;
}

template <class T, ClassName Name>
NumericVector<T, Name>& NumericVector<T, Name>::div(const Self& other, Pool* pool) {
  const char* label = kLabel<Name, "::div">.text;
  require(other, this->len, label);
  run_kernel(pool, this->len, label,
             [&](int first, int last, int) { div_range(other, first, last); });
  return *this;
}

template <class T, ClassName Name>
NumericVector<T, Name>& NumericVector<T, Name>::addw(const Self& other, Pool* pool, T w) {
  const char* label = kLabel<Name, "::addw">.text;
  require(other, this->len, label);
  run_kernel(pool, this->len, label,
             [&](int first, int last, int) { addw_range(other, first, last, w); });
  return *this;
}

template <class T, ClassName Name>
NumericVector<T, Name>& NumericVector<T, Name>::subw(const Self& other, Pool* pool, T w) {
  const char* label = kLabel<Name, "::subw">.text;
  require(other, this->len, label);
  run_kernel(pool, this->len, label,
             [&](int first, int last, int) { subw_range(other, first, last, w); });
  return *this;
}

template <class T, ClassName Name>
NumericVector<T, Name>& NumericVector<T, Name>::addc(Pool* pool, T c) {
  run_kernel(pool, this->len, kLabel<Name, "::addc">.text,
             [&](int first, int last, int) { addc_range(first, last, c); });
  return *this;
}

template <class T, ClassName Name>
NumericVector<T, Name>& NumericVector<T, Name>::subc(Pool* pool, T c) {
  run_kernel(pool, this->len, kLabel<Name, "::subc">.text,
             [&](int first, int last, int) { subc_range(first, last, c); });
  return *this;
}

template <class T, ClassName Name>
NumericVector<T, Name>& NumericVector<T, Name>::mulc(Pool* pool, T c) {
  run_kernel(pool, this->len, kLabel<Name, "::mulc">.text,
             [&](int first, int last, int) { mulc_range(first, last, c); });
  return *this;
}

template <class T, ClassName Name>
NumericVector<T, Name>& NumericVector<T, Name>::divc(Pool* pool, T c) {
  run_kernel(pool, this->len, kLabel<Name, "::divc">.text,
             [&](int first, int last, int) { divc_range(first, last, c); });
  return *this;
}

template <class T, ClassName Name>
NumericVector<T, Name>& NumericVector<T, Name>::sum(const Self& a, const Self& b, Pool* pool) {
  const char* label = kLabel<Name, "::sum">.text;
  size_for(a, b, label);
  run_kernel(pool, this->len, label,
             [&](int first, int last, int) { sum_range(a, b, first, last); });
  return *this;
}

template <class T, ClassName Name>
NumericVector<T, Name>& NumericVector<T, Name>::diff(const Self& a, const Self& b, Pool* pool) {
  const char* label = kLabel<Name, "::diff">.text;
  size_for(a, b, label);
  run_kernel(pool, this->len, label,
             [&](int first, int last, int) { diff_range(a, b, first, last); });
  return *this;
}

template <class T, ClassName Name>
NumericVector<T, Name>& NumericVector<T, Name>::prod(const Self& a, const Self& b, Pool* pool) {
  const char* label = kLabel<Name, "::prod">.text;
  size_for(a, b, label);
  run_kernel(pool, this->len, label,
             [&](int first, int last, int) { prod_range(a, b, first, last); });
  return *this;
}

template <class T, ClassName Name>
NumericVector<T, Name>& NumericVector<T, Name>::quot(const Self& a, const Self& b, Pool* pool) {
  const char* label = kLabel<Name, "::quot">.text;
  size_for(a, b, label);
  run_kernel(pool, this->len, label,
             [&](int first, int last, int) { quot_range(a, b, first, last); });
  return *this;
}

template <class T, ClassName Name>
NumericVector<T, Name>& NumericVector<T, Name>::rsubc(T c) {
  evaluate(
      this->data, 1, this->len, [c](auto x) { return wrapping(c) - x; }, this->data);
  return *this;
}

template <class T, ClassName Name>
NumericVector<T, Name>& NumericVector<T, Name>::set_scaled(T c, const Self& other) {
  require(other, this->len, kLabel<Name, "::set_scaled">.text);
  evaluate(
      this->data, 1, this->len, [c](auto x) { return wrapping(c) * x; }, other.data);
  return *this;
}

template <class T, ClassName Name>
NumericVector<T, Name>& NumericVector<T, Name>::assign_abs(const Self& other) {
  assign_abs_range(other, 1, other.len);
  return *this;
}

template <class T, ClassName Name>
NumericVector<T, Name>& NumericVector<T, Name>::assign_byteswapped(const Self& other) {
  size_like(other);
  byteswap_range(other, 1, this->len);
  return *this;
}

template <class T, ClassName Name>
void NumericVector<T, Name>::minmax(T* lo, T* hi) const {
  for (const T& x : *this) {
    if (x < *lo) *lo = x;
    if (x > *hi) *hi = x;
  }
}

template <class T, ClassName Name>
int NumericVector<T, Name>::find_abs(T key) const {
  for (int i = 1; i <= this->len; ++i)
    if (this->data[i] == key || wrapping(this->data[i]) == -wrapping(key)) return i;
  return 0;
}

template <class T, ClassName Name>
int NumericVector<T, Name>::set_sequence(T first, T step, T last) {
  const double steps = step == T() ? 0 : (double(last) - double(first)) / double(step);
  // A last interval below 1e-5 of a step is taken for rounding.
  const double count = steps > 0 ? std::min(steps + 1.99999, double(INT32_MAX)) : 1;
  if (this->len != 0 || this->capacity() < int(count)) this->resize(0, int(count));
  for (T value = first; this->len + 1 < int(count); value = T(wrapping(value) + wrapping(step)))
    this->push(value);
  return this->push(last);
}

// Sorting.

template <class T, ClassName Name>
void NumericVector<T, Name>::sort() {
  T* values = this->data;
  // NaN breaks the strict order that std::sort needs; the exchange sort leaves it in place.
  if (std::all_of(this->begin(), this->end(), [](const T& x) { return x <= x; }))
    return std::sort(this->begin(), this->end());
  exchange_sort(
      this->len, [&](int i, int j) { return values[i] < values[j]; },
      [&](int i, int j) { std::swap(values[i], values[j]); });
}

template <class T, ClassName Name>
void NumericVector<T, Name>::sort_with(Self& companion) {
  require(companion, this->len, kLabel<Name, "::sort_with">.text);
  T* values = this->data;
  exchange_sort(
      this->len, [&](int i, int j) { return values[i] < values[j]; },
      [&](int i, int j) {
        std::swap(values[i], values[j]);
        std::swap(companion.data[i], companion.data[j]);
      });
}

template <class T, ClassName Name>
void NumericVector<T, Name>::sort_index(Permutation& order) const {
  const T* values = this->data;
  heap_sort_index(order, this->len, [=](int i, int j) { return values[i] < values[j]; });
}

template <class T, ClassName Name>
void NumericVector<T, Name>::sort_index2(Permutation& order, const Self& key2) const {
  sort_index3(order, key2, key2);
}

template <class T, ClassName Name>
void NumericVector<T, Name>::sort_index3(Permutation& order, const Self& key2,
                                         const Self& key3) const {
  require(key2, this->len, kLabel<Name, "::sort_index">.text);
  require(key3, this->len, kLabel<Name, "::sort_index">.text);
  heap_sort_index(order, this->len, [&](int i, int j) {
    for (const T* key : {this->data, key2.data, key3.data})
      if (key[i] != key[j]) return key[i] < key[j];
    return false;
  });
}

// Debug prints.

template <class T, ClassName Name>
void NumericVector<T, Name>::print(FILE* file, const char* title, int width, int per_row) const {
  number_printer(file, this->data, width, per_row).table(title, this->len);
}

template <class T, ClassName Name>
void NumericVector<T, Name>::print_range(FILE* file, int from, int to, const char* title, int width,
                                         int per_row) const {
  number_printer(file, this->data, width, per_row).table_range(title, from, to);
}

template <class T, ClassName Name>
void NumericVector<T, Name>::print_inline(FILE* file, const char* prefix, int width,
                                          int per_row) const {
  number_printer(file, this->data, width, per_row).after_prefix(prefix, this->len);
}

template <class T, ClassName Name>
void NumericVector<T, Name>::print_range_inline(FILE* file, int from, int to, const char* prefix,
                                                int width, int per_row) const {
  number_printer(file, this->data, width, per_row).range_after_prefix(prefix, from, to);
}

template <class T, ClassName Name>
void NumericVector<T, Name>::print_hex_inline(FILE* file, const char* prefix, int width,
                                              int per_row) const {
  const auto print_value = [&](int i) {
    std::fprintf(file, "%*llx", width, hex_value(this->data[i]));
  };
  RowPrinter{file, per_row, print_value}.after_prefix(prefix, this->len, true);
}

template <class T, ClassName Name>
void NumericVector<T, Name>::print_rows(FILE* file, int width, int per_row) const {
  number_printer(file, this->data, width, per_row).plain(this->len);
}

template class NumericVector<std::int32_t, "LVector">;
template class NumericVector<std::int16_t, "IVector">;
template class NumericVector<std::uint16_t, "NVector">;
template class NumericVector<std::uint32_t, "UVector">;
template class NumericVector<std::int64_t, "L64Vector">;
template class NumericVector<std::uint8_t, "BVector">;
template class NumericVector<std::uint8_t, "TFVector">;
template class NumericVector<float, "SVector">;
template class NumericVector<double, "DVector">;
template class NumericVector<DoubleDouble, "DDVector">;

}  // namespace quorvex
