// The order in which the vectors' extended sums take their terms, for kernels elsewhere that must
// give the same bits.
#pragma once

#include <cstddef>

namespace quorvex {

/// Four running sums, one for each remainder of the index by four, with the terms beyond the last
/// whole four going into the first; the total is (a + b) + (c + d). An extended addition takes
/// several cycles to give its result, and a single sum would wait on each one. A range may be added
/// in parts, each but the last a multiple of four long, to the bits of adding it at once.
template <class Wide>
struct FourRunningSums {
  Wide a{}, b{}, c{}, d{};

  /// Adds term(i) for i from first to last.
  template <class Term>
  void add(std::ptrdiff_t first, std::ptrdiff_t last, Term term) {
    std::ptrdiff_t i = first;
    for (; i + 3 <= last; i += 4) {
      a += term(i);
      b += term(i + 1);
      c += term(i + 2);
      d += term(i + 3);
    }
    for (; i <= last; ++i) a += term(i);
  }
  Wide total() const { return (a + b) + (c + d); }
};

}  // namespace quorvex
