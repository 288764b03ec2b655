#include "graphics/levels.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace quorvex {
namespace {

constexpr int kMostLevels = 64;

/// The index of the multiple of the step at or beyond x, away from zero.
int outward_index(double x, double step) {
  const int index = static_cast<int>(std::min(std::fabs(x / step) + 0.9999, 2e9));
  return x < 0 ? -index : index;
}

void shift_decade(NiceRange& range, double& value, int direction) {
  value = direction > 0 ? value / 10 : value * 10;
  range.power = direction > 0 ? range.power * 10 : range.power / 10;
  range.exponent += direction;
}

}  // namespace

std::span<const int> DecadeRange::mantissas() const {
  static constexpr int kDoublings[] = {1, 2, 4, 8}, kAll[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  if (density >= 4) return kAll;
  return std::span(kDoublings).first(density == 3 ? 4 : density);
}

double DecadeRange::log_of(int decade, int mantissa) {
  constexpr double kLogs[] = {0,       0.69315, 1.09861, 1.38629, 1.60944,
                              1.79176, 1.94591, 2.07944, 2.19722};
  return decade * std::numbers::ln10 + kLogs[mantissa - 1];
}

NiceRange nice_range(int n, double a, double b, double tolerance) {
  const double low = std::min(a, b), high = std::max(a, b), width = high - low;
  const double size = std::max(std::fabs(low), std::fabs(high));
  if (!std::isfinite(a - b)) return {.mantissa = std::isfinite(high) ? high : 0};
  if (width < 1e-6 * size || width < 1e-300) return {.mantissa = high};

  NiceRange range;
  double f = width / (1.5 * std::max(n, 1));
  while (f < 1) shift_decade(range, f, -1);
  while (f >= 7.071) shift_decade(range, f, 1);
  range.mantissa = f > 3.162 ? 5 : f > 1.732 ? 3 : f > 1.414 ? 2 : 1;
  range.minor_divisions = range.mantissa == 3 ? 3 : 5;

  const double step = range.step();
  range.first = outward_index(low, step);
  if (low > (range.first + tolerance) * step) ++range.first;
  range.last = outward_index(high, step);
  if (high < (range.last - tolerance) * step) --range.last;

  // Move the decimal point so that the labels lie near 1.
  const int nearest = std::min(std::abs(range.first), std::abs(range.last));
  const int farthest = std::max(std::abs(range.first), std::abs(range.last));
  while (range.mantissa * nearest >= 10) shift_decade(range, range.mantissa, 1);
  while (farthest > 0 && range.mantissa * farthest < 1) shift_decade(range, range.mantissa, -1);
  return range;
}

DecadeRange decade_range(int n, double log_a, double log_b) {
  const auto decade = [](double x) {
    return x > -800 ? std::min(x, 800.0) / std::numbers::ln10 : -324;
  };
  const double low = std::min(decade(log_a), decade(log_b));
  const double high = std::max(decade(log_a), decade(log_b)), d = high - low;
  return {static_cast<int>(std::floor(low)), static_cast<int>(std::ceil(high)),
          d > n         ? 1
          : d > n / 2.0 ? 2
          : d > n / 4.0 ? 3
                        : 4};
}

int nice_levels(int n, DVector& levels, bool extend, bool pin, double min, double max) {
  NiceRange range;
  // More than 600 intervals always give too many levels.
  n = std::min(n, 600);
  do {
    range = nice_range(n--, min, max, 0.01);
    const bool degenerate = range.minor_divisions == 1;
    if (extend && !degenerate && range.first * range.step() > min) --range.first;
    if (extend && !degenerate && range.last * range.step() < max) ++range.last;
  } while (range.last - range.first + 1 > kMostLevels && n > 0);

  levels.clear();
  for (int k = range.first; k <= range.last; ++k) levels.push(range.step() * k);
  if (levels.empty()) levels.push(min);
  if (!pin) return levels.size();

  if (levels.size() > 1 && (min - levels[1]) / (levels[2] - levels[1]) > 0.99999)
    levels.remove_at(1);
  levels[1] = min;
  const int m = levels.size();
  if (m > 2 && (max - levels[m - 1]) / (levels[m] - levels[m - 1]) < 1e-4) levels.pop();
  if (levels.size() < 2) levels.push(max);
  levels.back() = max;
  return levels.size();
}

int log_levels(int n, DVector& levels, bool extend, double min, double max) {
  levels.clear();
  if (!(max > 0 && std::isfinite(max))) return levels.push(std::isfinite(max) ? max : 0);
  const double lowest = min > 1e-18 * max ? std::min(min, max) : 1e-18 * max;
  const DecadeRange range = decade_range(n, std::log(lowest), std::log(max));
  double previous = max;
  for (int decade = range.first; decade <= range.last || extend; ++decade)
    for (int mantissa : range.mantissas()) {
      const double level = std::exp(DecadeRange::log_of(decade, mantissa));
      // The slack keeps the rounding of exp from moving a level across a round end.
      if (level >= lowest * (1 - 1e-12)) {
        if (extend && lowest > previous) levels.push(previous);
        levels.push(level);
      }
      if (level >= max * (1 - 1e-12) && !levels.empty()) return levels.size();
      previous = level;
    }
  return levels.empty() ? levels.push(max) : levels.size();
}

int scale_exponent(double x) {
  const double a = std::fabs(x);
  if (!(a > 0 && std::isfinite(a)) || (a >= 0.1 && a <= 999.999)) return 0;
  return static_cast<int>(std::log10(a)) - (a < 1 ? 1 : 0);
}

char level_letter(int i) {
  return static_cast<char>(i <= 26 ? 'a' + i - 1 : i <= 52 ? 'A' + i - 27 : i + 44);
}
char hex_letter(int i) { return static_cast<char>(i <= 9 ? '0' + i : 'A' + i - 10); }
char digit_letter(int i) { return i <= 36 ? hex_letter(i) : '\0'; }

}  // namespace quorvex
