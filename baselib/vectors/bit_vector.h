// Sets of flags over the items 1..len.
#pragma once

#include "baselib/vectors/vector.h"

namespace quorvex {

/// One bit per position, the most significant bit of a word first. Shortening clears no bits.
/// Scan with `for (int p = bits.next_set(0); p; p = bits.next_set(p))`.
class BitVector {
 public:
  using Word = std::uint32_t;

  int len = 0;

  BitVector() = default;
  explicit BitVector(int length, int cap = 0) { resize(length, cap); }
  BitVector(const BitVector& other) = default;
  BitVector(BitVector&& other) noexcept { move(other); }
  BitVector& operator=(const BitVector& other) { return assign(other); }
  BitVector& operator=(BitVector&& other) noexcept { return move(other); }

  int size() const { return len; }
  int capacity() const { return words_.len > 0 ? 32 * words_.len - 1 : 0; }
  void create(int length = 0, int cap = 0) { *this = BitVector(length, cap); }
  void resize(int length, int cap = 0);
  void release() { create(); }
  BitVector& assign(const BitVector& other);
  BitVector& move(BitVector& other) noexcept {
    words_ = std::move(other.words_);
    len = std::exchange(other.len, 0);
    return *this;
  }

  /// False beyond the length.
  bool get(int i) const { return unsigned(i) <= unsigned(len) && len > 0 && (word(i) & mask(i)); }
  bool operator[](int i) const { return get(i); }
  /// `set`, `unset` and `assign_bit` lengthen the vector to reach position i.
  void set(int i) { reach(i) |= mask(i); }
  void unset(int i) { reach(i) &= ~mask(i); }
  void assign_bit(int i, bool flag) { flag ? set(i) : unset(i); }
  /// Clears every bit; the length stays.
  void clear() { fill(0); }
  /// Sets every word of storage to `pattern`.
  void fill(Word pattern) { words_.fill(pattern); }
  /// Sets positions a..b; ends beyond the length count as the length.
  void set_range(int a, int b);
  /// The bits a..b of one word.
  static Word range_mask(int a, int b) { return (~Word{0} >> a) & (~Word{0} << (31 - b)); }

  // These keep the length. A shorter operand reads as zeros; an empty one changes nothing.
  void or_assign(const BitVector& other);
  void and_assign(const BitVector& other) { and_assign_any(other); }
  /// Returns nonzero when a bit remains set.
  Word and_assign_any(const BitVector& other);
  void xor_assign(const BitVector& other);
  void and_not_assign(const BitVector& other);
  /// this = other and not this
  void not_and_assign(const BitVector& other);

  /// The number of set positions in 1..len.
  int count() const;
  bool any() const { return next_set(0) != 0; }
  /// The first set position after `after`, or `none`.
  int next_set(int after, int none = 0) const;

  void print(FILE* file, const char* title) const;
  [[noreturn]] static void incompatible_length(int m, int n);

 private:
  static Word mask(int i) { return Word{0x80000000} >> (i & 31); }
  Word word(int i) const { return words_.data[(i >> 5) + 1]; }
  Word& reach(int i) {
    if (unsigned(i) > unsigned(len) || words_.len == 0) [[unlikely]]
      resize(i, 1);
    return words_.data[(i >> 5) + 1];
  }
  /// Word k (from 0) without the bits beyond the length.
  Word live_word(int k) const;
  template <class Operation>
  Word combine(const BitVector& other, Operation operation);

  Vector<Word, "BitVector"> words_;
};

}  // namespace quorvex
