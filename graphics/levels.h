#pragma once

#include <span>

#include "baselib/vectors/vectors.h"

// Round numbers for ticks and contour levels.

namespace quorvex {

/// The values mantissa * power * k for k = first to last; power is 10 to the exponent.
struct NiceRange {
  double mantissa = 1, power = 1;
  int first = 1, last = 1;
  int exponent = 0;
  int minor_divisions = 1;

  double step() const { return mantissa * power; }
};

/// Whole decades, and how finely each is divided (1 to 4).
struct DecadeRange {
  int first, last, density;

  /// The mantissas shown in each decade, from 1 upwards.
  std::span<const int> mantissas() const;
  /// The natural logarithm of mantissa * 10^decade.
  static double log_of(int decade, int mantissa);
};

/// About n to 2n steps between a and b; the ends may overshoot by tolerance times a step.
NiceRange nice_range(int n, double a, double b, double tolerance);
DecadeRange decade_range(int n, double log_a, double log_b);

/// At most 64 evenly spaced levels; returns their count. With extend they enclose the range, and
/// with pin the first and last are its ends.
int nice_levels(int n, DVector& levels, bool extend, bool pin, double min, double max);
/// Logarithmic levels, from no lower than 1e-18 of the maximum to just above it.
int log_levels(int n, DVector& levels, bool extend, double min, double max);

/// The power of ten that a legend takes out of numbers of this size.
int scale_exponent(double x);

/// The characters that label level i (a to z, then A to Z), and a number as one digit.
char level_letter(int i);
char digit_letter(int i);
char hex_letter(int i);

}  // namespace quorvex
