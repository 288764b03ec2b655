#include "baselib/runtime/numeric.h"

#include <algorithm>
#include <bit>
#include <cmath>

#include "baselib/runtime/errors.h"

namespace quorvex {
namespace {

void swap_words(void* data, int n, int width) {
  for (char* word = static_cast<char*>(data); n > 0; --n, word += width) reverse_bytes(word, width);
}

}  // namespace

std::uint32_t power_of_two(int n) {
  if (n < 0 || n > 31) uncle("BAD POWER OF 2");
  return 1u << n;
}

double pow2(int n) { return std::ldexp(1.0, static_cast<std::uint16_t>(n)); }

double power10(int n) {
  static constexpr double kExact[] = {1, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9};
  constexpr int kBeyondRange = 400;
  n = std::clamp(n, -kBeyondRange, kBeyondRange);
  if (n < 0) return 1 / power10(-n);
  return n <= 9 ? kExact[n] : power10(n / 2) * power10(n - n / 2);
}

int bit_next(const std::uint32_t* words, int k, int n) {
  for (int i = k + 1; i <= n; i = (i | 31) + 1) {
    if (const std::uint32_t rest = words[i >> 5] << (i & 31)) {
      i += std::countl_zero(rest);
      return i <= n ? i : 0;
    }
  }
  return 0;
}

void reverse_bytes(void* data, int n) {
  if (n > 1) std::reverse(static_cast<char*>(data), static_cast<char*>(data) + n);
}

void swap_bytes32(void* data, int n) { swap_words(data, n, 4); }
void swap_bytes16(void* data, int n) { swap_words(data, n, 2); }

}  // namespace quorvex
