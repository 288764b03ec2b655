// The number texts of BString.

#include <algorithm>
#include <atomic>
#include <cmath>

#include "baselib/runtime/bstring.h"
#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/numeric.h"

namespace quorvex {
namespace {

constexpr int kMaxDigits = 18;
constexpr int kMaxExponent = 308;
/// The exponent of the smallest subnormal double, 4.9e-324.
constexpr int kMinExponent = -324;
constexpr int kMaxFixedExponent = 8;

constinit std::atomic<int> default_digits = 8;

/// mantissa × 10^exponent with the mantissa in [1, 10), or zero.
struct Decimal {
  explicit Decimal(double magnitude) : mantissa(magnitude) {
    for (; mantissa >= 10 && exponent < kMaxExponent; ++exponent) mantissa /= 10;
    for (; mantissa > 0 && mantissa < 1 && exponent > kMinExponent; --exponent) mantissa *= 10;
  }

  /// Prepares for cutting the mantissa off after so many decimals.
  void round(int decimals) {
    mantissa += 5 / power10(decimals + 1);
    if (mantissa < 10) return;
    mantissa /= 10;
    ++exponent;
  }

  /// The width of "e+nn".
  int field_width() const { return std::abs(exponent) <= 9 ? 3 : std::abs(exponent) <= 99 ? 4 : 5; }

  double mantissa;
  int exponent = 0;
};

/// Appends `width` characters of a value below 10, with the point after `whole` digits.
void append_digits(std::string& text, double value, int width, int whole, bool trim) {
  for (int i = 0; i < width; ++i) {
    if (i == whole) {
      text += '.';
      continue;
    }
    const int digit = std::min(static_cast<int>(value), 9);
    text += static_cast<char>('0' + digit);
    value = (value - digit) * 10;
  }
  if (trim && whole < width) text.erase(text.find_last_not_of('0') + 1);
}

}  // namespace

std::string real_text(int digits, bool trim, bool exponent_outside, double x) {
  if (digits < 1 || digits > kMaxDigits) digits = kMaxDigits;
  std::string text(1, x < 0 ? '-' : ' ');
  if (!std::isfinite(x)) return text + (std::isnan(x) ? "nan" : "inf");

  Decimal d(std::abs(x));
  const int leading_zeros = exponent_outside ? 2 : d.field_width();
  if (d.exponent + 1 < digits && d.exponent >= -leading_zeros && d.exponent <= kMaxFixedExponent) {
    d.round(std::max(digits - 2, 0) + std::min(d.exponent, 0));
    if (d.exponent < 0) d.mantissa /= power10(-d.exponent);
    append_digits(text, d.mantissa, digits, std::max(d.exponent, 0) + 1, trim);
    return text;
  }

  // Asked again after rounding, which may change the width of the exponent.
  const auto width = [&] { return std::max(digits - (exponent_outside ? 0 : d.field_width()), 1); };
  d.round(std::max(width() - 2, 0));
  append_digits(text, d.mantissa, width(), 1, trim);
  return text + (d.exponent < 0 ? "e-" : "e+") + std::to_string(std::abs(d.exponent));
}

void BString::format_real(int digits, bool trim, bool exponent_outside, double x) {
  text_ = real_text(digits, trim, exponent_outside, x);
}

void BString::set_real(double x) { format_real(default_digits.load(), false, false, x); }
void BString::set_real_trimmed(double x) { format_real(default_digits.load(), true, false, x); }

void BString::set_hms(unsigned seconds) {
  const unsigned hours = seconds / 3600, minutes = seconds / 60 % 60;
  text_ = hours > 0 ? format_text("%u:%02u:%02u", hours, minutes, seconds % 60)
                    : format_text("%u:%02u", minutes, seconds % 60);
}

int set_real_digits(int digits) { return default_digits.exchange(digits); }

void print_real(FILE* file, int digits, int width, double x) {
  print_to(file, "%*s", width, real_text(digits, false, false, x).c_str());
}

void print_real_line(FILE* file, int digits, int width, double x) {
  print_to(file, "%*s\n", width, real_text(digits, false, false, x).c_str());
}

}  // namespace quorvex
