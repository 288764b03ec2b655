#include "baselib/geometry/bounds.h"

#include <algorithm>

namespace quorvex {
namespace {

/// Grows [low, high] to hold [from, to], unless that is empty. Returns whether it changed.
bool grow(double& low, double& high, double from, double to) {
  if (!(from <= to) || (from >= low && to <= high)) return false;
  low = std::min(low, from);
  high = std::max(high, to);
  return true;
}

}  // namespace

void adjust_bounds(Bounds& bounds) {
  bounds.extent = bounds.max - bounds.min;
  bounds.largest = std::max({bounds.extent.x, bounds.extent.y, bounds.extent.z});
  for (double* extent : {&bounds.extent.x, &bounds.extent.y, &bounds.extent.z})
    if (*extent == 0) *extent = 0.001 * bounds.largest;
  bounds.centre = 0.5 * (bounds.min + bounds.max);
}

void check_bounds(Bounds& bounds, const DRect3& box) {
  const bool x = grow(bounds.min.x, bounds.max.x, box.xmin, box.xmax);
  const bool y = grow(bounds.min.y, bounds.max.y, box.ymin, box.ymax);
  const bool z = grow(bounds.min.z, bounds.max.z, box.zmin, box.zmax);
  if (x || y || z) adjust_bounds(bounds);
}

void check_bounds(Bounds& bounds, double x, double y) {
  check_bounds(bounds, DRect3{x, y, 1, x, y, 0});
}

void check_bounds(Bounds& bounds, double x, double y, double z) {
  check_bounds(bounds, DRect3{x, y, z, x, y, z});
}

void check_bounds(Bounds& bounds, const DPoint3& point) {
  check_bounds(bounds, point.x, point.y, point.z);
}

void check_bounds(Bounds& bounds, const DRect& box) {
  check_bounds(bounds, box.xmin, box.ymin);
  check_bounds(bounds, box.xmax, box.ymax);
}

void check_bounds(Bounds& bounds, const Bounds& other) { check_bounds(bounds, other.box()); }

void print_bounds(const Bounds& bounds, std::FILE* file, const char* title) {
  std::fprintf(file, " %s BOUNDS\n", title);
  bounds.box().print(file, "BOX", "\n");
  bounds.extent.print(file, "RANGE", "\n", 12, 3);
  std::fprintf(file, "MAX=%g\n", bounds.largest);
  bounds.centre.print(file, "REF", "\n", 12, 3);
}

}  // namespace quorvex
