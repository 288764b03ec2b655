#pragma once

#include <initializer_list>
#include <iterator>

namespace quorvex {

/// The polynomial with these coefficients, in ascending powers of y.
constexpr double horner(double y, std::initializer_list<double> coefficients) {
  double sum = 0;
  for (auto c = std::rbegin(coefficients); c != std::rend(coefficients); ++c) sum = sum * y + *c;
  return sum;
}

}  // namespace quorvex
