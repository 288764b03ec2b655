// Ragged tables: vectors whose rows are containers.
#pragma once

#include "baselib/vectors/real_vector.h"

namespace quorvex {

/// The text of entry i, for the named printers.
const char* name_at(const BStringVector& names, int i);

/// Rows beyond the length keep their storage and contents, so a table that is rebuilt every step
/// stops allocating; `push_empty` and `Resize` show such rows again as they were.
template <class E, ClassName Name = "Nested", Growth Rule = Growth{}>
class Nested : public Vector<E, Name, Rule> {
  using Base = Vector<E, Name, Rule>;

 public:
  using Base::Base;
  using Base::data;
  using Base::len;
  static constexpr bool kNested = true;

  void Release(bool /*forward*/ = true) {
    if constexpr (requires { data->is_view(); })
      for (int i = 1; i <= this->capacity(); ++i) data[i].release();
    this->release();
  }
  /// The shape of `other` at every level, with all values zero.
  void create_like(const Nested& other) {
    this->create(other.len, other.capacity());
    for (int i = 1; i <= other.capacity(); ++i) {
      if constexpr (requires { data->create_like(*data); }) {
        data[i].create_like(other.data[i]);
      } else {
        data[i].create(other.data[i].len, other.data[i].capacity());
      }
    }
  }
  /// The lengths of `other` at every level; the contents are kept.
  void resize_like(const Nested& other) {
    this->resize(other.len, other.capacity());
    for (int i = 1; i <= len; ++i) {
      const E& model = other.data[i];
      if constexpr (requires { data->resize_like(model); }) {
        data[i].resize_like(model);
      } else if (data[i].len != model.len || data[i].capacity() < model.capacity()) {
        data[i].resize(model.len, model.capacity());
      }
    }
  }
  /// n rows of length m; rows that were in use keep their values.
  void resize_all(int n, int m) {
    const int reach = n > len ? n : len;
    this->resize(n);
    for (int i = 1; i <= reach; ++i)
      if (data[i].len != m) data[i].resize(m);
  }
  /// Sets every value at the bottom level.
  template <class Value>
  void fill(Value value) {
    for (E& row : *this) row.fill(value);
  }
  /// Empties every row; the number of rows stays.
  void clear() {
    for (int i = 1; i <= this->capacity(); ++i) data[i].len = 0;
  }
  int drop_last() { return len > 0 ? --len : 0; }

  /// Prints each row under the title "title[i]"; `layout` goes to the row's printer.
  void print(FILE* file, const char* title, auto... layout) const {
    for (int i = 1; i <= len; ++i) data[i].print(file, storage::RowTitle(title, i).text, layout...);
  }
  void print_header(FILE* file, const char* title, const char* suffix) const {
    this->print_class_header(file, title, suffix);
  }
};

/// A table of numbers of type T; each operation is that of its rows, row by row.
template <class E, class T, ClassName Name>
class NumericNested : public Nested<E, Name> {
  using Self = NumericNested;
  using Pool = ServiceThreadVector;

 public:
  using Nested<E, Name>::Nested;
  using Nested<E, Name>::data;
  using Nested<E, Name>::len;

  Self& copy(const Self& other, Pool* pool = nullptr) {
    this->fit(other.len, other.capacity());
    return each([&](int i) { data[i].copy(other[i], pool); });
  }
  Self& negate(Pool* pool = nullptr) {
    return each([&](int i) { data[i].negate(pool); });
  }
  Self& add(const Self& other, Pool* pool = nullptr) {
    return each([&](int i) { data[i].add(other[i], pool); });
  }
  Self& sub(const Self& other, Pool* pool = nullptr) {
    return each([&](int i) { data[i].sub(other[i], pool); });
  }
  Self& mul(const Self& other, Pool* pool = nullptr) {
    return each([&](int i) { data[i].mul(other[i], pool); });
  }
  Self& div(const Self& other, Pool* pool = nullptr) {
    return each([&](int i) { data[i].div(other[i], pool); });
  }
  Self& addc(Pool* pool, T c) {
    return each([&](int i) { data[i].addc(pool, c); });
  }
  Self& subc(Pool* pool, T c) {
    return each([&](int i) { data[i].subc(pool, c); });
  }
  Self& mulc(Pool* pool, T c) {
    return each([&](int i) { data[i].mulc(pool, c); });
  }
  Self& divc(Pool* pool, T c) {
    return each([&](int i) { data[i].divc(pool, c); });
  }
  Self& addc(T c) { return addc(nullptr, c); }
  Self& subc(T c) { return subc(nullptr, c); }
  Self& mulc(T c) { return mulc(nullptr, c); }
  Self& divc(T c) { return divc(nullptr, c); }
  Self& sum(const Self& a, const Self& b, Pool* pool = nullptr) {
    return sized(a, b).each([&](int i) { data[i].sum(a[i], b[i], pool); });
  }
  Self& diff(const Self& a, const Self& b, Pool* pool = nullptr) {
    return sized(a, b).each([&](int i) { data[i].diff(a[i], b[i], pool); });
  }
  Self& prod(const Self& a, const Self& b, Pool* pool = nullptr) {
    return sized(a, b).each([&](int i) { data[i].prod(a[i], b[i], pool); });
  }
  Self& quot(const Self& a, const Self& b, Pool* pool = nullptr) {
    return sized(a, b).each([&](int i) { data[i].quot(a[i], b[i], pool); });
  }

  Self& negate_serial() { return negate(); }
  Self& add_serial(const Self& other) { return add(other); }
  Self& sub_serial(const Self& other) { return sub(other); }
  Self& mul_serial(const Self& other) { return mul(other); }
  Self& div_serial(const Self& other) { return div(other); }
  Self& addc_serial(T c) { return addc(c); }
  Self& subc_serial(T c) { return subc(c); }
  Self& mulc_serial(T c) { return mulc(c); }
  Self& divc_serial(T c) { return divc(c); }
  Self& sum_serial(const Self& a, const Self& b) { return sum(a, b); }
  Self& diff_serial(const Self& a, const Self& b) { return diff(a, b); }
  Self& prod_serial(const Self& a, const Self& b) { return prod(a, b); }
  Self& quot_serial(const Self& a, const Self& b) { return quot(a, b); }

  /// this = z + a y. Note that the one-dimensional form is y + a z.
  Self& twosum(const Self& y, const Self& z, T a) {
    return sized(y, z).each([&](int i) {
      if constexpr (requires { E::kNested; }) {
        data[i].twosum(y[i], z[i], a);
      } else {
        data[i].twosum(z[i], y[i], a);
      }
    });
  }
  /// this = a y + b z
  Self& twosum(const Self& y, const Self& z, T a, T b) {
    return sized(y, z).each([&](int i) { data[i].twosum(y[i], z[i], a, b); });
  }
  Self& sqrt() { return assign_sqrt(*this); }
  Self& assign_sqrt(const Self& other) {
    this->resize(other.len, other.capacity());
    return each([&](int i) { data[i].assign_sqrt(other[i]); });
  }

  void print(FILE* file, const char* title, int width, int per_row) const {
    print_each(file, title, nullptr, &E::print, width, per_row);
  }
  void print_named(FILE* file, const char* title, const BStringVector& names, int width,
                   int per_row) const {
    print_each(file, title, &names, &E::print, width, per_row);
  }
  void print_inline(FILE* file, const char* title, int width, int per_row) const {
    print_each(file, title, nullptr, &E::print_inline, width, per_row);
  }
  void print_inline_named(FILE* file, const char* title, const BStringVector& names, int width,
                          int per_row) const {
    print_each(file, title, &names, &E::print_inline, width, per_row);
  }
  void print_hex(FILE* file, const char* title, int width, int per_row) const {
    print_each(file, title, nullptr, hex_printer(), width, per_row);
  }
  void print_hex_named(FILE* file, const char* title, const BStringVector& names, int width,
                       int per_row) const {
    print_each(file, title, &names, hex_printer(), width, per_row);
  }
  /// Prints a two-level table by columns; missing values show as zero.
  void print_columns(FILE* file, const char* title, int digits, int per_row) const {
    int columns = 0;
    for (const E& row : *this) columns = row.len > columns ? row.len : columns;
    std::fprintf(file, "%s(%d)\n", title, len);
    E column(len);
    for (int j = 1; j <= columns; ++j) {
      for (int i = 1; i <= len; ++i) column[i] = j <= data[i].len ? data[i][j] : T();
      char prefix[264];
      std::snprintf(prefix, sizeof prefix, "%s[*][%d]", title, j);
      column.print_inline(file, prefix, digits, per_row);
    }
  }

 private:
  Self& each(auto operation) {
    for (int i = 1; i <= len; ++i) operation(i);
    return *this;
  }
  Self& sized(const Self& a, const Self& b) {
    this->fit(a.len, a.capacity() < b.capacity() ? a.capacity() : b.capacity());
    return *this;
  }
  static auto hex_printer() {
    if constexpr (requires { E::kNested; }) {
      return &E::print_hex;
    } else {
      return &E::print_hex_inline;
    }
  }
  void print_each(FILE* file, const char* title, const BStringVector* names, auto printer,
                  int width, int per_row) const {
    std::fprintf(file, "%s(%d)\n", title, len);
    for (int i = 1; i <= len; ++i)
      (data[i].*printer)(file, names ? name_at(*names, i) : storage::RowTitle(title, i).text, width,
                         per_row);
  }
};

}  // namespace quorvex
