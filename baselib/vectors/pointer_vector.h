// Vectors of pointers.
#pragma once

#include "baselib/vectors/nested.h"

namespace quorvex {

/// Untyped, borrowed pointers.
class PVector : public Vector<void*, "PVector"> {
 public:
  using Vector::Vector;

  /// Raises when something was stored through index 0.
  void release();
  void Release() { release(); }
  /// The index of `pointer`; when absent it takes the first null slot, or the end. 0 for null.
  int add(void* pointer);
  void print(FILE* file, const char* title, int per_row) const;
  void print_inline(FILE* file, const char* prefix, int per_row) const;
};

class PVector2 : public Nested<PVector, "PVector2"> {
 public:
  using Nested::Nested;

  void fill_all(void* pointer) { fill(pointer); }
  void clear_all() { clear(); }
};

/// Pointers to containers. Only `release_all(true)` deletes what they point to.
template <class V, ClassName Name>
class PointerVector : public Vector<V*, Name> {
 public:
  using Vector<V*, Name>::Vector;
  using Vector<V*, Name>::data;
  using Vector<V*, Name>::len;

  /// Adds at least n slots to the capacity, each with a new empty container.
  void grow(int n) {
    const int old_capacity = this->capacity();
    this->reserve(storage::grown(old_capacity, Growth{.addend = n > 8 ? n : 8}));
    for (int i = old_capacity + 1; i <= this->capacity(); ++i) data[i] = new V;
  }
  void release_all(bool delete_items) {
    for (int i = 1; delete_items && i <= this->capacity(); ++i)
      delete std::exchange(data[i], nullptr);
    this->release();
  }
  void assign_all(const V& value) {
    for (V* item : *this) item->assign(value);
  }
  /// Copies from a zero-based array; the slots must already hold containers.
  void assign_from(const V* const* values, int count) {
    if (count != len) this->resize(count);
    for (int i = 1; i <= count; ++i) data[i]->assign(*values[i - 1]);
  }
  void assign_each(const V* const* values, int count) { assign_from(values, count); }
  int push_unique_nonnull(V* pointer) { return this->push_unique_nonzero(pointer); }
  void push_unique_nonnull(V* a, V* b, V* c = nullptr) { this->push_unique_nonzero(a, b, c); }
  void merge_nonnull(const PointerVector& other) { this->merge_nonzero(other); }
  void compact() { this->compact_nonzero(); }
};

/// Its printers show the vectors pointed to.
class DVectorV : public PointerVector<DVector, "DVectorV"> {
 public:
  using PointerVector::PointerVector;

  void print_header(FILE* file, const char* title, const char* suffix) const {
    print_class_header(file, title, suffix);
  }
  void print(FILE* file, const char* title, int digits, int per_row) const;
  void print_named(FILE* file, const char* title, const BStringVector& names, int digits,
                   int per_row) const;
  void print_inline(FILE* file, const char* title, int digits, int per_row) const;
  void print_named_inline(FILE* file, const char* title, const BStringVector& names, int digits,
                          int per_row) const;
  void print_hex(FILE* file, const char* title, int width, int per_row) const;
  void print_named_hex(FILE* file, const char* title, const BStringVector& names, int width,
                       int per_row) const;
};

/// Its printers show the pointers.
class LVectorV : public PointerVector<LVector, "LVectorV"> {
 public:
  using PointerVector::PointerVector;

  void print(FILE* file, const char* title, int width, int per_row) const;
  void print_range(FILE* file, int from, int to, const char* title, int width, int per_row) const;
  void print_inline(FILE* file, const char* prefix, int width, int per_row) const;
  void print_range_inline(FILE* file, int from, int to, const char* prefix, int width,
                          int per_row) const;
  void print_hex_inline(FILE* file, const char* prefix, int width, int per_row) const;
  void print_rows(FILE* file, int width, int per_row) const;
};

}  // namespace quorvex
