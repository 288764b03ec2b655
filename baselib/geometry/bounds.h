#pragma once

#include <cstdio>

#include "baselib/vectors/points.h"

namespace quorvex {

/// A box with its derived measures. It starts empty, so the first point sets both corners.
struct Bounds {
  DPoint3 min{1e300, 1e300, 1e300};
  DPoint3 max{-1e300, -1e300, -1e300};
  DPoint3 extent{0, 0, 0};  ///< An axis without extent gets a thousandth of the largest.
  DPoint3 centre{0, 0, 0};
  double largest = 0;  ///< The largest extent.

  bool empty() const { return min.x > max.x; }
  DRect3 box() const { return {min.x, min.y, min.z, max.x, max.y, max.z}; }
  DRect box_xy() const { return {min.x, min.y, max.x, max.y}; }
};

/// Recomputes the derived measures; call it after editing the corners directly.
void adjust_bounds(Bounds& bounds);

// Grow the box. The two-dimensional forms leave z alone; merging skips the other's empty axes.
void check_bounds(Bounds& bounds, double x, double y);
void check_bounds(Bounds& bounds, double x, double y, double z);
void check_bounds(Bounds& bounds, const DPoint3& point);
void check_bounds(Bounds& bounds, const DRect& box);
void check_bounds(Bounds& bounds, const DRect3& box);
void check_bounds(Bounds& bounds, const Bounds& other);

void print_bounds(const Bounds& bounds, std::FILE* file, const char* title);

}  // namespace quorvex
