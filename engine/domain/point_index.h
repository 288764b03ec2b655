// Finds, among numbered points, those close to a given one, for any tolerance.
#pragma once

#include <cmath>
#include <map>

#include "baselib/vectors/points.h"

namespace quorvex {

/// Points are ordered along a direction that no regular layout is likely to be normal to. The
/// index takes in new points when it is next asked; clear it when points move or are renumbered.
class PointIndex {
 public:
  void clear() { entries_.clear(); }

  /// The lowest of the points 1 to `count` that is within the per-axis distances `box` of p and
  /// that `accept` takes; 0 when there is none.
  template <class Position, class Accept>
  int find(int count, Position position, const DPoint3& p, const DPoint3& box, Accept accept) {
    if (count < static_cast<int>(entries_.size())) clear();
    for (int n = static_cast<int>(entries_.size()) + 1; n <= count; ++n)
      entries_.emplace(key(position(n)), n);
    const double rounding = 1e-15 * (std::abs(p.x) + std::abs(p.y) + std::abs(p.z));
    const double middle = key(p), range = key(box) + rounding;
    int lowest = 0;
    for (auto it = entries_.lower_bound(middle - range);
         it != entries_.end() && it->first <= middle + range; ++it) {
      const int n = it->second;
      if ((lowest == 0 || n < lowest) && within_box(position(n), p, box) && accept(n)) lowest = n;
    }
    return lowest;
  }

  static bool within_box(const DPoint3& a, const DPoint3& b, const DPoint3& box) {
    return std::abs(a.x - b.x) <= box.x && std::abs(a.y - b.y) <= box.y &&
           std::abs(a.z - b.z) <= box.z;
  }

 private:
  static double key(const DPoint3& p) { return p.x + 0.7549 * p.y + 0.5698 * p.z; }

  std::multimap<double, int> entries_;
};

}  // namespace quorvex
