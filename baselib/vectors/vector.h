// The 1-based growable array from which every container family is made.
#pragma once

#include <initializer_list>

#include "baselib/vectors/ordering.h"
#include "baselib/vectors/storage.h"

namespace quorvex {

/// Elements `data[1]..data[len]` of any default-constructible, movable type.
///
/// Slot 0 reads as zero and is no element. Storage never shrinks and only new storage is zero:
/// lengthening within the capacity shows what the slots last held. A view (`attach`) borrows its
/// storage and raises when resized or released. Searches return 0 for "not found".
/// Beware that `LVector v(5)` is five zeros, and `LVector v{5}` is one five.
template <class T, ClassName Name = "Vector", Growth Rule = Growth{}>
class Vector {
 public:
  using value_type = T;
  static constexpr const char* kName = Name.text;

  T* data = storage::none<T>();
  int len = 0;  ///< May be set freely between 0 and the capacity.

  Vector() = default;
  explicit Vector(int length, int cap = 0) { create(length, cap); }
  Vector(std::initializer_list<T> items) { assign_from_array(items.begin(), int(items.size())); }
  Vector(const Vector& other) : Vector() { assign(other); }
  Vector(Vector&& other) noexcept { steal(other); }
  Vector& operator=(const Vector& other) { return assign(other); }
  Vector& operator=(Vector&& other) noexcept {
    if (this != &other) {
      Vector taken(std::move(other));  // `other` may live inside one of our own elements.
      detach();
      steal(taken);
    }
    return *this;
  }
  ~Vector() {
    if (capacity_ > 0 && !view_) storage::destroy(data, capacity_ + 1);
  }

  /// Checked against 0..len in debug builds; `data[i]` reaches the slots beyond the length.
  T& operator[](int i) {
    storage::check_index(i, 0, len, kName);
    return data[i];
  }
  const T& operator[](int i) const {
    storage::check_index(i, 0, len, kName);
    return data[i];
  }
  T* begin() { return data + 1; }
  T* end() { return data + 1 + len; }
  const T* begin() const { return data + 1; }
  const T* end() const { return data + 1 + len; }
  T& back() { return data[len]; }
  const T& back() const { return data[len]; }
  int size() const { return len; }
  int length() const { return len; }
  bool empty() const { return len == 0; }
  int capacity() const { return capacity_; }
  bool is_view() const { return view_; }

  /// Discards the contents and makes `length` zero elements with room for max(length, cap).
  void create(int length = 0, int cap = 0) {
    if (length < 0) storage::bad_length(length, kName, "create");
    detach();
    resize(length, cap);
  }
  /// Sets the length, growing to max(length, cap). `cap` is a capacity, never a fill value.
  void resize(int length, int cap = 0) {
    if (view_ || length < 0 || length > capacity() || cap > capacity()) [[unlikely]]
      grow_to(length, cap);
    len = length;
  }
  void reserve(int cap) { resize(len, cap); }
  /// Length 0; the storage is kept.
  void clear() { len = 0; }
  void release() {
    if (view_) storage::illegal_reference(kName, "Release");
    detach();
  }
  void Create(int length = 0, int cap = 0) { create(length, cap); }
  void Resize(int length, int cap = 0) { resize(length, cap); }
  void Release() { release(); }

  /// Becomes a view of `count` elements, `first` being element 1.
  void attach(T* first, int count) {
    detach();
    if (count > 0) data = first - 1;
    len = count;
    capacity_ = count;
    view_ = true;
  }
  /// Returns to the empty owning state, whether it was a view or not.
  void detach() noexcept {
    if (capacity_ > 0 && !view_) storage::destroy(data, capacity_ + 1);
    forget();
  }

  Vector& assign(const Vector& other) {
    if (this == &other) return *this;
    fit(other.len, other.capacity());
    for (int i = 1, n = len; i <= n; ++i) data[i] = other.data[i];
    return *this;
  }
  /// Takes over the storage of `other`, which is left empty.
  Vector& move(Vector& other) {
    if (this != &other && capacity_ > 0 && view_) storage::illegal_reference(kName, "Release");
    return *this = std::move(other);
  }
  void fill(T value) {
    for (T& item : *this) item = value;
  }
  /// Copies `count` elements from a zero-based array.
  void assign_from_array(const T* items, int count) {
    if (count != len) resize(count);
    for (int i = 0; i < count; ++i) data[i + 1] = items[i];
  }

  /// Appends and returns the new length. The value may be an element of this vector.
  int push(const T& value) {
    if (len >= capacity()) [[unlikely]]
      return grow_and_push(value);
    data[len + 1] = value;
    return ++len;
  }
  int push(T&& value) {
    if (len >= capacity()) [[unlikely]]
      return grow_and_push(std::move(value));
    data[len + 1] = std::move(value);
    return ++len;
  }
  /// Lengthens by one; the new element is whatever its slot last held.
  int push_empty() {
    if (len >= capacity()) [[unlikely]]
      grow_to(len + 1, storage::grown(capacity(), Rule));
    return ++len;
  }
  int push2(T a, T b) {
    push(std::move(a));
    return push(std::move(b));
  }
  int push3(T a, T b, T c) {
    push(std::move(a));
    return push2(std::move(b), std::move(c));
  }
  /// Returns the new length, or 0 when `other` is empty.
  int append(const Vector& other) {
    for (int i = 1, n = other.len; i <= n; ++i) push(other.data[i]);
    return other.len > 0 ? len : 0;
  }
  /// Removes and returns the last element; zero when empty.
  T pop() { return len > 0 ? std::move(data[len--]) : T(); }
  T pop_front() {
    if (len < 1) return T();
    T first = std::move(data[1]);
    remove_at(1);
    return first;
  }
  /// Inserts before element i; appends when i exceeds the length.
  void insert_at(int i, T value) {
    if (i < 1) storage::bad_index(i, len, kName);
    int j = push_empty();
    for (; j > i; --j) data[j] = std::move(data[j - 1]);
    data[j] = std::move(value);
  }
  /// Ignores an index outside 1..len.
  void remove_at(int i) {
    if (i < 1 || i > len) return;
    for (const int n = len; i < n; ++i) data[i] = std::move(data[i + 1]);
    --len;
  }
  /// Deletes the elements before element i and returns the length.
  int drop_front(int i) {
    if (i <= 1 || i > len) return len;
    len -= i - 1;
    for (int j = 1, n = len; j <= n; ++j) data[j] = std::move(data[j + i - 1]);
    return len;
  }

  // Lists as small sets. All of these are linear searches.
  int find_from(const T& key, int start) const {
    for (int i = start > 1 ? start : 1; i <= len; ++i)
      if (data[i] == key) return i;
    return 0;
  }
  int find(const T& key) const { return find_from(key, 1); }
  /// The index of `value`, which is appended when absent.
  int push_unique(const T& value) {
    const int i = find(value);
    return i ? i : push(value);
  }
  int push_unique_nonzero(const T& value) { return value == T() ? 0 : push_unique(value); }
  void push_unique_nonzero(T a, T b, T c = T()) {
    for (const T& value : {a, b, c}) push_unique_nonzero(value);
  }
  void merge_nonzero(const Vector& other) {
    for (const T& value : other) push_unique_nonzero(value);
  }
  void remove(const T& key) { remove_at(find(key)); }
  /// Removes `key` by moving the last element into its place.
  void remove_swap(const T& key) {
    if (const int i = find(key)) data[i] = pop();
  }
  /// Becomes the distinct nonzero elements of `a` that occur in `b`. Returns the length.
  int intersect(const Vector& a, const Vector& b) {
    if (this == &a || this == &b) return intersect(Vector(a), Vector(b));
    len = 0;
    for (const T& value : a)
      if (b.find(value)) push_unique_nonzero(value);
    return len;
  }
  void compact_nonzero() {
    int kept = 0;
    for (const T& value : *this)
      if (!(value == T())) data[++kept] = value;
    len = kept;
  }
  /// Equal lengths, and every element of `other` occurs here; repetitions are not counted.
  bool same_elements(const Vector& other) const {
    if (len != other.len) return false;
    for (const T& value : other)
      if (!find(value)) return false;
    return true;
  }
  bool operator==(const Vector& other) const {
    if (len != other.len) return false;
    for (int i = 1; i <= len; ++i)
      if (!(data[i] == other.data[i])) return false;
    return true;
  }

  // Ascending vectors.
  /// Does nothing when an equal element exists.
  void insert_sorted(const T& value) {
    int i = 1;
    while (i <= len && !(data[i] >= value)) ++i;
    if (i > len || !(data[i] == value)) insert_at(i, value);
  }
  void merge_sorted(const Vector& other) {
    for (const T& value : other) insert_sorted(value);
  }
  /// The interval i, clamped to 1..len-1, with `data[i] <= x < data[i+1]`, searched in lo..hi
  /// (0 for the ends).
  int locate_between(const T& x, int lo = 0, int hi = 0) const {
    if (len < 1) return 0;
    if (lo == 0) lo = 1;
    if (hi == 0) hi = len;
    if (data[lo] >= x) return lo > 1 ? lo - 1 : 1;
    if (x >= data[hi]) return hi < len ? hi : len - 1;
    return bisect_between(data, x, lo, hi);
  }
  /// As `locate_between`, trying the interval `*hint` (0 = none) first and updating it.
  int locate(const T& x, int* hint = nullptr) const {
    if (!hint) return locate_between(x);
    const int last = *hint;
    if (last < 1 || last >= len) return *hint = locate_between(x);
    if (data[last] > x) return *hint = locate_between(x, 1, last);
    return x <= data[last + 1] ? last : *hint = locate_between(x, last, 0);
  }

  void print_header(FILE* file, const char* title, const char* suffix) const {
    std::fprintf(file, "%s%s(%d,%d,%p)%s", title, view_ ? "/Ref/" : "", len, capacity(), address(),
                 suffix);
  }

 protected:
  /// Sets the length, reallocating (to max(length, cap)) only when the capacity is short.
  void fit(int length, int cap) {
    if (capacity() < length) grow_to(length, cap);
    len = length;
  }
  const void* address() const { return capacity_ > 0 ? data : nullptr; }
  void print_class_header(FILE* file, const char* title, const char* suffix) const {
    std::fprintf(file, "%s %s(%d,%d,%p)%s", title, kName, len, capacity(), address(), suffix);
  }

 private:
  [[gnu::noinline]] void grow_to(int length, int cap) {
    if (view_) storage::illegal_resize(kName, this, length, cap, len, capacity(), address());
    const int wanted = length > cap ? length : cap;
    if (length < 0 || wanted > storage::kMaxCapacity)
      storage::bad_length(length < 0 ? length : wanted, kName, "resize");
    data = storage::extend(data, capacity_ > 0 ? capacity_ + 1 : 0, wanted + 1);
    capacity_ = wanted;
  }
  [[gnu::noinline]] int grow_and_push(T value) {
    push_empty();
    data[len] = std::move(value);
    return len;
  }
  void steal(Vector& other) noexcept {
    data = other.data;
    len = other.len;
    capacity_ = other.capacity_;
    view_ = other.view_;
    other.forget();
  }
  void forget() noexcept {
    data = storage::none<T>();
    len = 0;
    capacity_ = 0;
    view_ = false;
  }

  unsigned view_ : 4 = false;
  unsigned capacity_ : 28 = 0;
};

}  // namespace quorvex
