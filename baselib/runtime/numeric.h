#pragma once

#include <cstdint>
#include <type_traits>

namespace quorvex {

/// 2^n for n in 0..31; any other n is an internal error.
std::uint32_t power_of_two(int n);
/// 2^n, with n taken as an unsigned 16-bit number.
double pow2(int n);
/// 10^n; exact for n in 0..22.
double power10(int n);

/// x^n by repeated squaring. A reciprocal never exceeds 1e300 in size.
inline double ipow(double x, int n) {
  double power = 1;
  for (unsigned bits = n < 0 ? 0u - n : n; bits != 0; bits >>= 1, x *= x)
    if (bits & 1) power *= x;
  if (n >= 0) return power;
  if (power >= -1e-300 && power <= 1e-300) return __builtin_signbit(power) ? -1e300 : 1e300;
  return 1 / power;
}

constexpr double machine_epsilon() { return 0x1p-52; }

/// The value of a digit (0-9, a-f, A-F) that is below the radix, otherwise -1.
constexpr int digit_value(int c, int radix) {
  const int value = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                           : -1;
  return value < radix ? value : -1;
}

// Bit sets in 32-bit words; bit 0 is the most significant bit of word 0.

constexpr std::uint32_t bit_mask(int k) { return 0x80000000u >> (k & 31); }
inline bool bit_test(const std::uint32_t* words, int k) { return words[k >> 5] & bit_mask(k); }
inline void bit_set(std::uint32_t* words, int k) { words[k >> 5] |= bit_mask(k); }
inline void bit_clear(std::uint32_t* words, int k) { words[k >> 5] &= ~bit_mask(k); }
/// Bits i..j of the value, moved to the low end.
constexpr std::uint32_t extract_bits(std::uint32_t value, int i, int j) {
  return (value & (~0u >> i)) >> (31 - j);
}
/// The first set bit in k+1..n, or 0.
int bit_next(const std::uint32_t* words, int k, int n);

/// The first of array[0..n] that equals the value; 0 also when there is none.
template <class T>
int find_value(const T* array, std::type_identity_t<T> value, int n) {
  for (int i = 0; i <= n; ++i)
    if (array[i] == value) return i;
  return 0;
}
inline constexpr auto find_byte = find_value<std::uint8_t>;
inline constexpr auto find_short = find_value<std::int16_t>;
inline constexpr auto find_short2 = find_value<std::uint16_t>;
inline constexpr auto find_int = find_value<std::int32_t>;

void reverse_bytes(void* data, int n);
inline void reverse_chars(char* text, int n) { reverse_bytes(text, n); }
/// Reverse the bytes of each of n words.
void swap_bytes32(void* data, int n);
void swap_bytes16(void* data, int n);

}  // namespace quorvex
