#pragma once

#include <algorithm>
#include <cassert>
#include <initializer_list>
#include <memory>

namespace quorvex {

/// A 1-based list of at most N entries, stored inline so that per-cell work never allocates.
/// Copies cost the length in use, not the capacity.
template <class T, int N>
class FixedVector {
 public:
  FixedVector() = default;
  explicit FixedVector(int length, const T& value = T{}) { assign(length, value); }
  FixedVector(std::initializer_list<T> items) {
    for (const T& item : items) push(item);
  }
  FixedVector(const FixedVector& other) { *this = other; }
  FixedVector& operator=(const FixedVector& other) {
    length_ = other.length_;
    for (int i = 0; i < length_; ++i) items_[i] = other.items_[i];
    return *this;
  }

  int size() const { return length_; }
  int length() const { return length_; }
  bool empty() const { return length_ == 0; }

  /// Keeps the leading entries; new ones are zero.
  void resize(int length) {
    assert(length >= 0 && length <= N);
    for (int i = length_; i < length; ++i) items_[i] = T{};
    length_ = length;
  }
  /// Sets the length for a caller that is about to write every entry.
  void resize_for_overwrite(int length) {
    assert(length >= 0 && length <= N);
    length_ = length;
  }
  void assign(int length, const T& value) {
    resize_for_overwrite(length);
    fill(value);
  }
  void fill(const T& value) { std::fill(begin(), end(), value); }
  void clear() { length_ = 0; }
  /// Appends an entry and returns its index.
  int push(const T& value) {
    assert(length_ < N);
    items_[length_] = value;
    return ++length_;
  }
  /// Index of the first entry equal to `value`, 0 when there is none.
  int find(const T& value) const {
    const T* at = std::find(begin(), end(), value);
    return at == end() ? 0 : static_cast<int>(at - begin()) + 1;
  }

  T& operator[](int i) {
    assert(i >= 1 && i <= length_);
    return items_[i - 1];
  }
  const T& operator[](int i) const {
    assert(i >= 1 && i <= length_);
    return items_[i - 1];
  }
  T* begin() { return items_; }
  T* end() { return items_ + length_; }
  const T* begin() const { return items_; }
  const T* end() const { return items_ + length_; }

 private:
  int length_ = 0;
  T items_[N];
};

/// A borrowed 1-based view of any contiguous list, so that an argument may be a growable vector
/// or a FixedVector alike.
template <class T>
class ListView {
 public:
  template <class List>
  ListView(const List& list)
      : first_(std::to_address(list.begin())),
        length_(static_cast<int>(list.end() - list.begin())) {}

  int size() const { return length_; }
  const T& operator[](int i) const {
    assert(i >= 1 && i <= length_);
    return first_[i - 1];
  }
  const T* begin() const { return first_; }
  const T* end() const { return first_ + length_; }

 private:
  const T* first_;
  int length_;
};

/// The most functions any basis has: those of the cubic tetrahedron.
inline constexpr int kMaxBasisFunctions = 20;

/// One number per basis function of a cell.
using BasisArray = FixedVector<double, kMaxBasisFunctions>;

}  // namespace quorvex
