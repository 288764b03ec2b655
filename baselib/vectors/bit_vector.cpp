#include "baselib/vectors/bit_vector.h"

#include <algorithm>
#include <bit>

#include "baselib/runtime/errors.h"

namespace quorvex {

void BitVector::resize(int length, int cap) {
  if (length < 0) storage::bad_length(length, "BitVector", "resize");
  const int positions = std::max(length, cap);
  if (positions > capacity()) words_.resize(positions / 32 + 1);
  len = length;
}

BitVector& BitVector::assign(const BitVector& other) {
  if (this == &other) return *this;
  if (len != other.len) resize(other.len, other.capacity());
  for (int k = 0; k < words_.len; ++k) words_[k + 1] = other.live_word(k);
  return *this;
}

BitVector::Word BitVector::live_word(int k) const {
  if (len == 0 || k > len / 32) return 0;
  return k < len / 32 ? words_[k + 1] : words_[k + 1] & range_mask(0, len % 32);
}

void BitVector::set_range(int a, int b) {
  if (a > b || b < 0 || len == 0) return;
  a = std::clamp(a, 0, len);
  b = std::min(b, len);
  for (int k = a / 32; k <= b / 32; ++k)
    words_[k + 1] |= range_mask(std::max(a - 32 * k, 0), std::min(b - 32 * k, 31));
}

template <class Operation>
BitVector::Word BitVector::combine(const BitVector& other, Operation operation) {
  if (len == 0 || other.len == 0) return 0;
  Word remaining = 0;
  for (int k = 0; k <= len / 32; ++k) {
    // Bits must not leak beyond the length, where a later `set` would expose them.
    const Word live = k < len / 32 ? ~Word{0} : range_mask(0, len % 32);
    words_[k + 1] = operation(words_[k + 1], other.live_word(k) & live);
    remaining |= words_[k + 1] & live;
  }
  return remaining;
}

void BitVector::or_assign(const BitVector& other) {
  combine(other, [](Word a, Word b) { return a | b; });
}

BitVector::Word BitVector::and_assign_any(const BitVector& other) {
  return combine(other, [](Word a, Word b) { return a & b; });
}

void BitVector::xor_assign(const BitVector& other) {
  combine(other, [](Word a, Word b) { return a ^ b; });
}

void BitVector::and_not_assign(const BitVector& other) {
  combine(other, [](Word a, Word b) { return a & ~b; });
}

void BitVector::not_and_assign(const BitVector& other) {
  combine(other, [](Word a, Word b) { return ~a & b; });
}

int BitVector::count() const {
  int total = 0;
  for (int k = 0; k <= len / 32; ++k) total += std::popcount(live_word(k));
  return total - get(0);
}

int BitVector::next_set(int after, int none) const {
  if (after >= len) return none;
  const int start = std::max(after + 1, 0);
  Word candidates = range_mask(start % 32, 31);
  for (int k = start / 32; k <= len / 32; ++k, candidates = ~Word{0})
    if (const Word bits = live_word(k) & candidates) return 32 * k + std::countl_zero(bits);
  return none;
}

void BitVector::print(FILE* file, const char* title) const {
  constexpr int kPerLine = 10;
  std::fprintf(file, "        %s\n", title);
  const int words = len > 0 ? len / 32 + 1 : 0;
  for (int k = 1; k <= words; ++k) {
    if (k % kPerLine == 1) std::fprintf(file, "%5u | ", k);
    std::fprintf(file, " %08x", words_[k]);
    if (k % kPerLine == 0 || k == words) std::fputc('\n', file);
  }
}

void BitVector::incompatible_length(int m, int n) {
  trap(format_text("Incompatible Length %d::%d in BitVector", m, n));
}

}  // namespace quorvex
