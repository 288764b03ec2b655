#pragma once

namespace quorvex {

/// What a lookup in a table or spline reports when its point lay more than half an end interval
/// outside the data. The lookup itself clamps the point.
struct RangeExcursion {
  unsigned axes = 0;  ///< Bit 0 for x, 1 for y, 2 for z.
  double at[3] = {};  ///< The offending coordinate of each flagged axis.

  void note(int axis, double coordinate) {
    axes |= 1u << axis;
    at[axis] = coordinate;
  }
  explicit operator bool() const { return axes != 0; }
};

}  // namespace quorvex
