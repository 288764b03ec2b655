// Lists of (key, value) entries in two parallel arrays, and the sparse row.
#pragma once

#include "baselib/vectors/real_vector.h"

namespace quorvex {

void print_pairs(FILE* file, const char* title, const int* keys, const double* values, int count,
                 int digits, int per_row);
void print_pairs(FILE* file, const char* title, const int* keys, const int* values, int count,
                 int width, int per_row);
void print_pairs(FILE* file, const char* title, const int* keys, const std::uint8_t* values,
                 int count, int width, int per_row);

/// Entry i, for i in 1..len, is (`keys[i]`, `values[i]`). Searches return 0 for "not found".
template <class V, ClassName Name>
class PairList {
 public:
  int len = 0;
  int cap = 0;
  int* keys = storage::none<int>();
  V* values = storage::none<V>();

  PairList() = default;
  explicit PairList(int length, int capacity = 0) : PairList() { resize(length, capacity); }
  PairList(const PairList& other) : PairList() { assign(other); }
  PairList(PairList&& other) noexcept { swap(other); }
  PairList& operator=(const PairList& other) { return assign(other); }
  PairList& operator=(PairList&& other) noexcept {
    PairList(std::move(other)).swap(*this);
    return *this;
  }
  ~PairList() {
    if (cap == 0) return;
    storage::destroy(keys, cap + 1);
    storage::destroy(values, cap + 1);
  }

  int size() const { return len; }
  bool empty() const { return len == 0; }
  int capacity() const { return cap; }
  void clear() { len = 0; }
  void create(int length = 0, int capacity = 0) { *this = PairList(length, capacity); }
  void resize(int length, int capacity = 0) {
    if (length < 0 || length > cap || capacity > cap) [[unlikely]]
      grow_to(length, capacity);
    len = length;
  }
  /// Raises, keeping the storage, when something was stored through position 0.
  void release() {
    if (keys[0] != 0 || values[0] != 0) {
      keys[0] = 0;
      values[0] = 0;
      storage::zero_store(Name.text);
    }
    *this = PairList();
  }
  PairList& move(PairList& other) { return *this = std::move(other); }
  PairList& assign(const PairList& other) {
    resize(other.len, cap < other.len ? other.cap : 0);
    for (int i = 1; i <= other.len; ++i) put(i, other.keys[i], other.values[i]);
    return *this;
  }

  /// Returns the new length.
  int push(int key, V value) {
    if (len >= cap) [[unlikely]]
      grow_to(len + 1, storage::grown(cap, Growth{}));
    return put(++len, key, value);
  }
  void append(const PairList& other) {
    for (int i = 1, n = other.len; i <= n; ++i) push(other.keys[i], other.values[i]);
  }
  /// Inserts before `position`, or appends. Returns the position of the new entry.
  int insert_at(int position, int key, V value) {
    if (position < 1) storage::bad_index(position, len, Name.text);
    int i = push(key, value);
    for (; i > position; --i) put(i, keys[i - 1], values[i - 1]);
    return put(i, key, value);
  }
  /// Ignores a position outside 1..len.
  void remove_at(int position) {
    if (position < 1 || position > len) return;
    for (int i = position, n = len--; i < n; ++i) put(i, keys[i + 1], values[i + 1]);
  }
  /// Keeps the keys ascending; an existing entry of that key stays as it is. Returns its position.
  int insert_sorted(int key, V value) {
    const int i = first_where([&](int k) { return keys[k] >= key; });
    if (i == 0) return push(key, value);
    return keys[i] == key ? i : insert_at(i, key, value);
  }

  int find(int key) const {
    return first_where([&](int i) { return keys[i] == key; });
  }
  int find_value(V value) const {
    return first_where([&](int i) { return values[i] == value; });
  }
  int find_pair(int key, V value) const {
    return first_where([&](int i) { return keys[i] == key && values[i] == value; });
  }
  int find_key(int key) const { return find(key); }
  int find_first(int key) const { return find(key); }
  int find_second(V value) const { return find_value(value); }
  int push_unique_pair(int key, V value) {
    const int i = find_pair(key, value);
    return i ? i : push(key, value);
  }
  void remove(int key) { remove_at(find(key)); }
  void remove_pair(int key, V value) { remove_at(find_pair(key, value)); }
  /// By key; quadratic and not stable.
  void sort() { sort_by(keys); }

  void print(FILE* file, const char* title, int width, int per_row) const {
    print_pairs(file, title, keys, values, len, width, per_row);
  }

 protected:
  int put(int i, int key, V value) {
    keys[i] = key;
    values[i] = value;
    return i;
  }
  int first_where(auto test) const {
    for (int i = 1; i <= len; ++i)
      if (test(i)) return i;
    return 0;
  }
  void sort_by(const auto* column) {
    exchange_sort(
        len, [&](int i, int j) { return column[i] < column[j]; },
        [&](int i, int j) {
          std::swap(keys[i], keys[j]);
          std::swap(values[i], values[j]);
        });
  }

 private:
  void swap(PairList& other) noexcept {
    std::swap(len, other.len);
    std::swap(cap, other.cap);
    std::swap(keys, other.keys);
    std::swap(values, other.values);
  }
  [[gnu::noinline]] void grow_to(int length, int capacity) {
    const int wanted = length > capacity ? length : capacity;
    if (length < 0 || wanted > storage::kMaxCapacity)
      storage::bad_length(length < 0 ? length : wanted, Name.text, "resize");
    // Both arrays are obtained before a field changes, so a failure leaves the list whole.
    const auto free_keys = [&](int* block) { storage::destroy(block, wanted + 1); };
    int* new_keys = storage::extend<int>(nullptr, 0, wanted + 1);
    try {
      values = storage::extend(values, cap > 0 ? cap + 1 : 0, wanted + 1);
    } catch (...) {
      free_keys(new_keys);
      throw;
    }
    for (int i = 0; i <= cap; ++i) new_keys[i] = keys[i];
    if (cap > 0) storage::destroy(keys, cap + 1);
    keys = new_keys;
    cap = wanted;
  }
};

using LLVector = PairList<int, "LLVector">;
using LBVector = PairList<std::uint8_t, "LBVector">;

/// A sparse row: (column, value) entries in ascending column order.
class LDVector : public PairList<double, "LDVector"> {
 public:
  using PairList::PairList;

  /// Stores or overwrites the entry of `key`; returns its position.
  int set(int key, double value) {
    const int i = insert_sorted(key, value);
    return put(i, key, value);
  }
  /// The last position in lo..hi (0 for the ends) whose key is at most `key`; at least lo.
  int bisect(int key, int lo = 0, int hi = 0) const {
    if (len == 0) return 0;
    if (lo == 0) lo = 1;
    if (hi == 0) hi = len;
    if (keys[lo] >= key) return lo;
    return key >= keys[hi] ? hi : bisect_between(keys, key, lo, hi);
  }
  /// Searches forward from *cursor (0 for a fresh search) and leaves it at `key`, or when that
  /// is absent at the last entry below it, so that the key belongs at *cursor + 1.
  bool seek(int key, int* cursor) const {
    constexpr int kLongestScan = 10;
    int at = *cursor;
    if (len == 0 || key < keys[1]) {
      *cursor = 0;
      return false;
    }
    if (key > keys[len]) {
      at = len;
    } else if (len - at > kLongestScan) {
      at = bisect(key, at, len);
    } else {
      while (at < len && keys[at + 1] <= key) ++at;
    }
    *cursor = at;
    return keys[at] == key;
  }
  /// Brackets `key`, trying the position *cursor first and updating it.
  int locate(int key, int* cursor = nullptr) const;
  /// Inserts into a row whose values ascend; a value equal to the last one is not stored.
  int insert_by_value(int key, double value);
  /// The position of `key`; when absent it goes to the first entry whose key is 0, or the end.
  int put_unique(int key, double value);
  void set_scaled(const LDVector& other, double factor);
  void negate();
  double total() const;
  double sum_abs() const;
  double norm2() const;
  void sort_by_value() { sort_by(values); }
  /// The permutation that orders the values ascending.
  void sort_index(LVector& order) const;

  /// Dot products over the columns up to `limit`; for a dense x, 0 means all of it.
  long double sparse_dot(const LDVector& other, int limit) const;
  long double dense_dot(const DVector& x, int limit = 0) const;
  // The merges leave out the entries of `other` beyond this row's last column.
  /// this -= a * other; a result of magnitude `tol` or less is not stored.
  void merge_sub_drop(const LDVector& other, double a, double tol);
  void merge_sub_scaled(const LDVector& other, double a) { merge_sub_drop(other, a, -1); }
  void merge_add_scaled(const LDVector& other, double a) { merge_sub_scaled(other, -a); }
  void merge_sub(const LDVector& other) { merge_sub_scaled(other, 1); }
  void merge_add(const LDVector& other) { merge_sub_scaled(other, -1); }
};

}  // namespace quorvex
