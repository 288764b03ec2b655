#pragma once

#include <algorithm>
#include <vector>

#include "baselib/vectors/points.h"

namespace quorvex {

/// The least grown size g |p - x_i| + s_i over a fixed set of points x_i with sizes s_i, found
/// by branch and bound in a tree of boxes. Each value is computed as the plain loop over all
/// points computes it, and a box is skipped only when no point in it can give a smaller value,
/// so the least is the same to the bit. Sizes may be lowered in place between lookups.
class GrownSizeTree {
 public:
  GrownSizeTree() = default;
  /// `growth` is g, at least 0; `points` and `sizes` have the same length.
  GrownSizeTree(const std::vector<DPoint3>& points, const std::vector<double>& sizes,
                double growth);

  bool empty() const { return boxes_.empty(); }
  /// Gives point `index` the size `size`, which lookups see from then on. Each box keeps the
  /// least size in it as long as sizes only fall; a raised size leaves that a bound from below,
  /// which is still exact, only slower.
  void lower(int index, double size);
  /// The least of `bound` and of the grown sizes at the point.
  double least(const DPoint3& point, double bound) const;
  /// The least of `bound` and of the grown sizes at the point of the points in the region for
  /// which `accept`(index) holds; the region only spares the search the rest.
  template <class Accept>
  double least_among(const DPoint3& point, double bound, const DRect3& region,
                     const Accept& accept) const;
  /// Appends to `list` the indexes of the points whose grown size at the point is at most
  /// `limit`, each computed as in the loop over all points, in no particular order.
  void collect(const DPoint3& point, double limit, std::vector<int>& list) const;

 private:
  struct Box {
    DPoint3 low, high;
    double smallest;  ///< the least size in the box
    int begin, end;   ///< its points, in the tree's order
    int first_child;  ///< the two halves are boxes first_child and first_child + 1; 0 in a leaf
  };
  void build(int index, int begin, int end);
  /// At most the grown size of any point in the box.
  double lower_bound(const Box& box, const DPoint3& p) const;

  double growth_ = 0;
  std::vector<DPoint3> points_;
  std::vector<double> sizes_;
  std::vector<Box> boxes_;
  std::vector<int> order_;   ///< the points' indexes in the tree's order
  std::vector<int> slot_;    ///< each point's place in the tree's order
  std::vector<int> leaf_;    ///< the leaf box of each place
  std::vector<int> parent_;  ///< of each box; -1 at the root
};

template <class Accept>
double GrownSizeTree::least_among(const DPoint3& p, double bound, const DRect3& region,
                                  const Accept& accept) const {
  double s = bound;
  if (boxes_.empty()) return s;
  int stack[130];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Box& box = boxes_[stack[--top]];
    if (box.low.x > region.xmax || box.high.x < region.xmin || box.low.y > region.ymax ||
        box.high.y < region.ymin || box.low.z > region.zmax || box.high.z < region.zmin ||
        lower_bound(box, p) >= s)
      continue;
    if (box.first_child == 0) {
      for (int k = box.begin; k < box.end; ++k)
        if (accept(order_[k])) s = std::min(s, growth_ * norm(p - points_[k]) + sizes_[k]);
      continue;
    }
    // The more promising half goes on top, to lower the bound sooner.
    const int near = box.first_child, far = box.first_child + 1;
    const bool swap = lower_bound(boxes_[far], p) < lower_bound(boxes_[near], p);
    stack[top++] = swap ? near : far;
    stack[top++] = swap ? far : near;
  }
  return s;
}

}  // namespace quorvex
