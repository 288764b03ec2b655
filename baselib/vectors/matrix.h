// Dense 1-based tables, stored row by row.
#pragma once

#include "baselib/vectors/points.h"
#include "baselib/vectors/storage.h"

namespace quorvex {

/// Writes one entry of a table; `width` is a field width, or the digits of a real number.
using EntryPrinter = void (*)(FILE* file, const void* entry, int width);
template <class T>
void print_entry(FILE* file, const void* entry, int width);
void print_hex_entry(FILE* file, const void* entry, int width);

/// A table as the debug printers see it; the strides are in bytes.
struct TableLayout {
  const void* first;
  int rows, cols;
  std::size_t row_stride, column_stride;
  EntryPrinter printer;

  void print_entries(FILE* file, int row, int from, int to, int width) const;
  void print_blocks(FILE* file, const char* title, int width, int per_block) const;
};

/// Element (i, j) is `m(i, j)` or `m[i][j]`.
///
/// Rows are the unit of growth: storage never shrinks, and rows that come back into use show their
/// old values. A change of the column count reshapes. A view (`attach`) borrows its storage.
template <class T, ClassName Name>
class Matrix {
 public:
  using value_type = T;

  /// One row, indexed from 1.
  template <class U>
  struct Row {
    U* first;
    int len;
    U& operator[](int j) const {
      storage::check_index(j, 1, len, Name.text);
      return first[j - 1];
    }
    U* begin() const { return first; }
    U* end() const { return first + len; }
  };

  T* data = nullptr;  ///< Element (1, 1).
  int rows = 0;
  int cols = 0;

  Matrix() = default;
  Matrix(int row_count, int column_count, int row_cap = 0) {
    Create(row_count, column_count, row_cap);
  }
  Matrix(const Matrix& other) { assign(other); }
  Matrix(Matrix&& other) noexcept { swap(other); }
  Matrix& operator=(const Matrix& other) { return assign(other); }
  Matrix& operator=(Matrix&& other) noexcept {
    Matrix(std::move(other)).swap(*this);
    return *this;
  }
  ~Matrix() {
    if (allocated_ > 0 && !view_) storage::destroy(data, allocated_);
  }

  T& operator()(int i, int j) { return (*this)[i][j]; }
  const T& operator()(int i, int j) const { return (*this)[i][j]; }
  Row<T> operator[](int i) { return {row(i), cols}; }
  Row<const T> operator[](int i) const { return {row(i), cols}; }
  /// The address of element (i, 1).
  T* row(int i) { return data + offset(i); }
  const T* row(int i) const { return data + offset(i); }
  T* begin() { return data; }
  T* end() { return data + std::ptrdiff_t(rows) * cols; }
  const T* begin() const { return data; }
  const T* end() const { return data + std::ptrdiff_t(rows) * cols; }
  /// The number of elements in storage, spare rows included.
  int allocated() const { return allocated_; }
  /// The number of rows in storage plus one.
  int row_capacity() const { return cols > 0 ? allocated_ / cols + 1 : 0; }
  bool is_view() const { return view_; }
  bool same_shape(const Matrix& other) const { return rows == other.rows && cols == other.cols; }

  /// Discards the contents and makes a table of zeros with room for `row_cap` rows.
  void Create(int row_count, int column_count, int row_cap = 0) {
    Matrix fresh;
    fresh.cols = column_count;
    fresh.set_rows(row_count, row_cap);
    swap(fresh);
  }
  void Resize(int row_count, int column_count, int row_cap = 0) {
    if (view_) storage::illegal_reference(Name.text, "Resize");
    if (column_count == cols) {
      set_rows(row_count, row_cap);
    } else {
      Reshape(row_count, column_count, row_cap);
    }
  }
  /// New storage that keeps the block which both shapes share.
  void Reshape(int row_count, int column_count, int row_cap = 0) {
    if (view_) storage::illegal_reference(Name.text, "Reshape");
    Matrix fresh(row_count, column_count, row_cap);
    for (int i = 1; i <= rows && i <= row_count; ++i)
      for (int j = 1; j <= cols && j <= column_count; ++j) fresh(i, j) = (*this)(i, j);
    swap(fresh);
  }
  void Release() {
    if (view_) storage::illegal_reference(Name.text, "Release");
    detach();
  }
  void create(int row_count, int column_count, int row_cap = 0) {
    Create(row_count, column_count, row_cap);
  }
  void resize(int row_count, int column_count, int row_cap = 0) {
    Resize(row_count, column_count, row_cap);
  }
  void release() { Release(); }
  void create_like(const Matrix& other) {
    Create(other.rows, other.cols, other.row_capacity() - 1);
  }
  void resize_like(const Matrix& other) {
    Resize(other.rows, other.cols, other.row_capacity() - 1);
  }

  void attach(T* first, int row_count, int column_count) {
    detach();
    data = first;
    rows = row_count;
    cols = column_count;
    allocated_ = rows * cols;
    view_ = true;
  }
  /// Returns to the empty owning state, whether it was a view or not.
  void detach() noexcept { Matrix().swap(*this); }

  Matrix& assign(const Matrix& other) {
    if (this == &other) return *this;
    if (!same_shape(other)) {
      if (view_) storage::dimension_error();
      Resize(other.rows, other.cols);
    }
    T* to = data;
    for (const T& value : other) *to++ = value;
    return *this;
  }
  Matrix& move(Matrix& other) {
    if (this != &other && (view_ || other.view_)) storage::illegal_move();
    return *this = std::move(other);
  }

  /// Sets every element in storage, spare rows included.
  Matrix& fill(T value) {
    for (int k = 0, n = allocated_; k < n; ++k) data[k] = value;
    return *this;
  }
  Matrix& fill_row(int i, T value) {
    for (T& entry : (*this)[i]) entry = value;
    return *this;
  }
  Matrix& set_diagonal(T elsewhere, T diagonal) {
    if (rows != cols) storage::dimension_error();
    for (T& entry : *this) entry = elsewhere;
    for (int i = 1; i <= rows; ++i) (*this)(i, i) = diagonal;
    return *this;
  }
  /// out[offset + i] = (i, j); `out` is lengthened when it is short.
  void get_column(auto& out, int j, int offset = 0) const {
    if (out.len < offset + rows) out.resize(offset + rows);
    for (int i = 1; i <= rows; ++i) out[offset + i] = (*this)(i, j);
  }
  /// (i, j) = in[offset + i], and zero where `in` has ended.
  void set_column(const auto& in, int j, int offset = 0) {
    for (int i = 1; i <= rows; ++i) (*this)(i, j) = offset + i <= in.len ? in[offset + i] : T();
  }
  void put_column(const auto& in, int j, int offset = 0) { set_column(in, j, offset); }

  void print(FILE* file, const char* title, int width, int per_block) const {
    layout().print_blocks(file, title, width, per_block);
  }
  void print_table(FILE* file, const char* title, int width, int per_block) const {
    print(file, title, width, per_block);
  }
  void print_hex(FILE* file, const char* title, int width,
                 int per_block) const requires std::is_same_v<T, int> {
    layout(print_hex_entry).print_blocks(file, title, width, per_block);
  }
  void print_plain(FILE* file, const char* title, int width) const {
    std::fprintf(file, "%s\n", title);
    for (int i = 1; i <= rows; ++i) layout().print_entries(file, i, 1, cols, width);
  }
  void print_rows(FILE* file, const char* title) const { print_plain(file, title, kPointDigits); }
  void print_row(FILE* file, int i, const char* title, int width = kPointDigits) const {
    std::fprintf(file, "%s[%d]", title, i);
    layout().print_entries(file, i, 1, cols, width);
  }
  void print_header(FILE* file, const char* prefix, const char* suffix) const {
    std::fprintf(file, "%s%s(%d,%d,I%d,L%d,%p)%s", prefix, view_ ? "/Ref/" : "", rows, cols,
                 row_capacity(), allocated_, static_cast<const void*>(data), suffix);
  }
  TableLayout layout(EntryPrinter printer = print_entry<T>) const {
    return {data, rows, cols, cols * sizeof(T), sizeof(T), printer};
  }

 private:
  static constexpr int kPointDigits = 12;

  std::ptrdiff_t offset(int i) const {
    storage::check_index(i, 1, rows, Name.text);
    return std::ptrdiff_t(i - 1) * cols;
  }
  void set_rows(int row_count, int row_cap) {
    if (row_count < 0 || cols < 0)
      storage::bad_length(cols < 0 ? cols : row_count, Name.text, "Resize");
    const std::int64_t needed = std::int64_t(cols) * (row_count > row_cap ? row_count : row_cap);
    if (needed > allocated_) [[unlikely]]
      grow_to(needed);
    rows = row_count;
  }
  [[gnu::noinline]] void grow_to(std::int64_t count) {
    if (count > INT32_MAX) storage::bad_length(count, Name.text, "Resize");
    data = storage::extend(data, allocated_, count);
    allocated_ = int(count);
  }
  void swap(Matrix& other) noexcept {
    std::swap(data, other.data);
    std::swap(rows, other.rows);
    std::swap(cols, other.cols);
    std::swap(allocated_, other.allocated_);
    std::swap(view_, other.view_);
  }

  int allocated_ = 0;
  bool view_ = false;
};

using LMatrix = Matrix<std::int32_t, "LMatrix">;
using NMatrix = Matrix<std::uint16_t, "NMatrix">;
using BMatrix = Matrix<std::uint8_t, "BMatrix">;
using DPointMatrix = Matrix<DPoint, "DPointMatrix">;
using DPoint3Matrix = Matrix<DPoint3, "DPoint3Matrix">;
using DPoint4Matrix = Matrix<DPoint4, "DPoint4Matrix">;

}  // namespace quorvex
