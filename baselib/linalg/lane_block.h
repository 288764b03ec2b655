// Several vectors of one length side by side, for solves that share their passes over a matrix.
#pragma once

#include <span>
#include <utility>
#include <vector>

#include "baselib/runtime/errors.h"
#include "baselib/vectors/vectors.h"

namespace quorvex {

/// Entry i of every lane lies next to that of the others, so that one pass over a matrix or a
/// factor serves all the lanes and reads each row's neighbours once. Rows count from 1, lanes
/// from 0. A kernel on lanes gives each lane the same bits whatever lanes are beside it; the
/// substitutions give it the bits of the lone vector too, the product those of its own sums.
struct LaneBlock {
  /// The most lanes that a kernel takes at once.
  static constexpr int kMaxLanes = 16;

  int rows = 0;
  int lanes = 0;
  std::vector<double> values;  ///< (rows + 1) * lanes, row 0 unused

  void shape(int row_count, int lane_count) {
    rows = row_count;
    lanes = lane_count;
    values.resize(static_cast<std::size_t>(rows + 1) * lanes);
  }
  double* row(std::ptrdiff_t i) { return values.data() + i * lanes; }
  const double* row(std::ptrdiff_t i) const { return values.data() + i * lanes; }

  /// Lane l becomes a copy of vectors[l], from 1 to `kMaxLanes` of them.
  void gather(std::span<const DVector* const> vectors) {
    check_count(static_cast<int>(vectors.size()));
    shape(vectors.front()->len, static_cast<int>(vectors.size()));
    const double* from[kMaxLanes];
    for (int l = 0; l < lanes; ++l) from[l] = vectors[l]->data;
    double* to = row(1);
    for (std::ptrdiff_t i = 1; i <= rows; ++i)
      for (int l = 0; l < lanes; ++l) *to++ = from[l][i];
  }
  /// vectors[l] becomes a copy of lane l.
  void scatter(std::span<DVector* const> vectors) const {
    check_count(lanes);
    if (vectors.size() < static_cast<std::size_t>(lanes))
      length_error(static_cast<int>(vectors.size()), lanes, "LaneBlock::scatter");
    double* to[kMaxLanes];
    for (int l = 0; l < lanes; ++l) {
      vectors[l]->resize(rows);
      to[l] = vectors[l]->data;
    }
    const double* from = row(1);
    for (std::ptrdiff_t i = 1; i <= rows; ++i)
      for (int l = 0; l < lanes; ++l) to[l][i] = *from++;
  }

 private:
  /// The lanes' pointers live in arrays of `kMaxLanes`.
  static void check_count(int count) {
    if (count < 1 || count > kMaxLanes) index_error_in(count, kMaxLanes, "LaneBlock");
  }
};

/// Calls kernel.template operator()<N>() with N = lanes, from 1 to `LaneBlock::kMaxLanes`, so that
/// the kernel knows the count when it is compiled and keeps its lanes' sums in registers. Any other
/// count calls nothing.
template <class Kernel>
void dispatch_lanes(int lanes, const Kernel& kernel) {
  [&]<int... N>(std::integer_sequence<int, N...>) {
    ((lanes == N + 1 && (kernel.template operator()<N + 1>(), true)) || ...);
  }
  (std::make_integer_sequence<int, LaneBlock::kMaxLanes>{});
}

}  // namespace quorvex
