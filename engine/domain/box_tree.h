// A static tree of axis-aligned boxes, split at the median.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "baselib/vectors/points.h"

namespace quorvex {

/// The box that holds nothing, to be extended or merged into.
inline constexpr DRect3 kEmptyBox{1e300, 1e300, 1e300, -1e300, -1e300, -1e300};

inline DRect3 box_around(const DPoint3& p, double reach = 0) {
  return {p.x - reach, p.y - reach, p.z - reach, p.x + reach, p.y + reach, p.z + reach};
}
inline DRect3 padded(const DRect3& b, double pad) {
  return {b.xmin - pad, b.ymin - pad, b.zmin - pad, b.xmax + pad, b.ymax + pad, b.zmax + pad};
}
/// The least box that holds both.
inline DRect3 merged(const DRect3& a, const DRect3& b) {
  return {std::min(a.xmin, b.xmin), std::min(a.ymin, b.ymin), std::min(a.zmin, b.zmin),
          std::max(a.xmax, b.xmax), std::max(a.ymax, b.ymax), std::max(a.zmax, b.zmax)};
}
inline double largest_extent(const DRect3& b) {
  return std::max({b.xmax - b.xmin, b.ymax - b.ymin, b.zmax - b.zmin, 0.0});
}
inline bool boxes_meet(const DRect3& a, const DRect3& b) {
  return a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax &&
         a.zmin <= b.zmax && b.zmin <= a.zmax;
}
inline double box_distance(const DRect3& b, const DPoint3& p) {
  const double x = std::max({b.xmin - p.x, p.x - b.xmax, 0.0});
  const double y = std::max({b.ymin - p.y, p.y - b.ymax, 0.0});
  const double z = std::max({b.zmin - p.z, p.z - b.zmax, 0.0});
  return std::sqrt(x * x + y * y + z * z);
}

/// Queries allocate nothing and may run on several threads at once.
class BoxTree {
 public:
  struct Item {
    DRect3 box;
    int id;
    double weight = 0;
  };
  struct Best {
    double value;
    int id = -1;
  };

  BoxTree() = default;
  explicit BoxTree(std::vector<Item> items);

  /// Calls `visit(id)` for the items whose box meets the given one, until it returns false.
  template <class Visit>
  void search(const DRect3& box, Visit visit) const {
    std::array<int, kMaxDepth> stack;
    int depth = 0;
    if (!nodes_.empty()) stack[depth++] = 0;
    while (depth > 0) {
      const Node& node = nodes_[stack[--depth]];
      if (!boxes_meet(node.box, box)) continue;
      if (node.child) {
        stack[depth++] = node.child + 1;
        stack[depth++] = node.child;
        continue;
      }
      for (int i = node.first; i < node.last; ++i)
        if (boxes_meet(items_[i].box, box) && !visit(items_[i].id)) return;
    }
  }

  /// The item with the least `value(item)` under `limit` (id -1 when there is none). An item's
  /// value must be at least its weight plus `rate` times the distance of its box from p.
  template <class Value>
  Best minimise(const DPoint3& p, double rate, double limit, Value value) const {
    Best best{limit};
    if (!nodes_.empty()) descend(nodes_[0], p, rate, value, best);
    return best;
  }

 private:
  static constexpr int kLeafSize = 8;
  static constexpr int kMaxDepth = 64;
  struct Node {
    DRect3 box;
    double least_weight;
    int first, last;
    int child;  ///< the first of two, 0 in a leaf
  };

  void split(int node);

  template <class Value>
  void descend(const Node& node, const DPoint3& p, double rate, Value& value, Best& best) const {
    if (!node.child) {
      for (int i = node.first; i < node.last; ++i) {
        const Item& item = items_[i];
        if (item.weight + rate * box_distance(item.box, p) >= best.value) continue;
        if (const double v = value(item); v < best.value) best = {v, item.id};
      }
      return;
    }
    const Node* pair = &nodes_[node.child];
    const double bound[2] = {pair[0].least_weight + rate * box_distance(pair[0].box, p),
                             pair[1].least_weight + rate * box_distance(pair[1].box, p)};
    const int first = bound[1] < bound[0];
    for (int i : {first, 1 - first})
      if (bound[i] < best.value) descend(pair[i], p, rate, value, best);
  }

  std::vector<Item> items_;
  std::vector<Node> nodes_;
};

}  // namespace quorvex
