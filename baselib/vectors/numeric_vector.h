// Vectors of numbers: element-wise arithmetic, sorting and debug prints.
#pragma once

#include "baselib/vectors/vector.h"

namespace quorvex {

class ServiceThreadVector;

template <class T, ClassName Name>
class NumericVector;

using LVector = NumericVector<std::int32_t, "LVector">;
using IVector = NumericVector<std::int16_t, "IVector">;
using NVector = NumericVector<std::uint16_t, "NVector">;
using UVector = NumericVector<std::uint32_t, "UVector">;
using L64Vector = NumericVector<std::int64_t, "L64Vector">;
using BVector = NumericVector<std::uint8_t, "BVector">;
using TFVector = NumericVector<std::uint8_t, "TFVector">;

/// The bodies are compiled once, for the families of this folder only.
///
/// An operation with a pool (which may be null) shares long vectors out among its workers; the
/// result is that of the serial form. In-place operations run over this vector's length, and
/// raise a length error for a shorter operand. The `_range` forms take elements first..last and
/// neither check nor resize. Integer arithmetic wraps.
template <class T, ClassName Name>
class NumericVector : public Vector<T, Name> {
  using Self = NumericVector;

 public:
  using Pool = ServiceThreadVector;
  /// The vector that the index sorts fill.
  using Permutation =
      std::conditional_t<std::is_same_v<T, std::uint32_t> || std::is_same_v<T, std::int64_t>, Self,
                         LVector>;
  using Vector<T, Name>::Vector;

  Self& copy(const Self& other, Pool* pool = nullptr);
  Self& negate(Pool* pool = nullptr);
  Self& abs(Pool* pool = nullptr);
  Self& add(const Self& other, Pool* pool = nullptr);
  Self& sub(const Self& other, Pool* pool = nullptr);
  Self& mul(const Self& other, Pool* pool = nullptr);
  Self& div(const Self& other, Pool* pool = nullptr);
  Self& addw(const Self& other, Pool* pool, T w);  ///< this += w * other
  Self& subw(const Self& other, Pool* pool, T w);  ///< this -= w * other
  Self& addc(Pool* pool, T c);
  Self& subc(Pool* pool, T c);
  Self& mulc(Pool* pool, T c);
  Self& divc(Pool* pool, T c);
  /// this = a op b, at the length of a.
  Self& sum(const Self& a, const Self& b, Pool* pool = nullptr);
  Self& diff(const Self& a, const Self& b, Pool* pool = nullptr);
  Self& prod(const Self& a, const Self& b, Pool* pool = nullptr);
  Self& quot(const Self& a, const Self& b, Pool* pool = nullptr);

  Self& addw(T w, const Self& other) { return addw(other, nullptr, w); }
  Self& subw(T w, const Self& other) { return subw(other, nullptr, w); }
  Self& addc(T c) { return addc(nullptr, c); }
  Self& subc(T c) { return subc(nullptr, c); }
  Self& mulc(T c) { return mulc(nullptr, c); }
  Self& divc(T c) { return divc(nullptr, c); }
  Self& rsubc(T c);                          ///< this = c - this
  Self& set_scaled(T c, const Self& other);  ///< this = c * other, without resizing
  Self& assign_abs(const Self& other);
  Self& assign_byteswapped(const Self& other);
  Self& and_mask(int mask) requires std::is_integral_v<T> {
    for (T& value : *this) value &= mask;
    return *this;
  }
  Self& and_not_mask(int mask) requires std::is_integral_v<T> { return and_mask(~mask); }

  void copy_range(const Self& other, int first, int last);
  void negate_range(int first, int last);
  void abs_range(int first, int last);
  void assign_abs_range(const Self& other, int first, int last);  ///< Takes other's length.
  void add_range(const Self& other, int first, int last) { sum_range(*this, other, first, last); }
  void sub_range(const Self& other, int first, int last) { diff_range(*this, other, first, last); }
  void mul_range(const Self& other, int first, int last) { prod_range(*this, other, first, last); }
  void div_range(const Self& other, int first, int last) { quot_range(*this, other, first, last); }
  void addw_range(const Self& other, int first, int last, T w);
  void subw_range(const Self& other, int first, int last, T w);
  void addc_range(int first, int last, T c);
  void subc_range(int first, int last, T c);
  void mulc_range(int first, int last, T c);
  void divc_range(int first, int last, T c);
  void sum_range(const Self& a, const Self& b, int first, int last);
  void diff_range(const Self& a, const Self& b, int first, int last);
  void prod_range(const Self& a, const Self& b, int first, int last);
  void quot_range(const Self& a, const Self& b, int first, int last);
  void byteswap_range(const Self& other, int first, int last);

  /// Lowers *lo and raises *hi, which the caller initialises.
  void minmax(T* lo, T* hi) const;
  /// The first element equal to `key` or its negative.
  int find_abs(T key) const;
  /// first, first + step, ..., and always `last` at the end. Returns the length.
  int set_sequence(T first, T step, T last);

  void sort();
  /// Quadratic; exchanges the companion's elements alongside.
  void sort_with(Self& companion);
  /// The permutation that orders the values (then the further keys) ascending; not stable.
  void sort_index(Permutation& order) const;
  void sort_index2(Permutation& order, const Self& key2) const;
  void sort_index3(Permutation& order, const Self& key2, const Self& key3) const;

  /// `width` is the field width of an integer, or the digits of a real number.
  void print(FILE* file, const char* title, int width, int per_row) const;
  void print_range(FILE* file, int from, int to, const char* title, int width, int per_row) const;
  void print_inline(FILE* file, const char* prefix, int width, int per_row) const;
  void print_range_inline(FILE* file, int from, int to, const char* prefix, int width,
                          int per_row) const;
  void print_hex_inline(FILE* file, const char* prefix, int width, int per_row) const;
  void print_rows(FILE* file, int width, int per_row) const;

 protected:
  /// Raises a length error when `operand` has fewer than `count` elements.
  static void require(const Self& operand, int count, const char* label);
  void size_for(const Self& a, const Self& b, const char* label);
  void size_like(const Self& other);
};

}  // namespace quorvex
