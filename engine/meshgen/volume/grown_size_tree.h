#pragma once

#include <vector>

#include "baselib/vectors/points.h"

namespace quorvex {

/// The least grown size g |p - x_i| + s_i over a fixed set of points x_i with sizes s_i, found
/// by branch and bound in a tree of boxes. Each value is computed as the plain loop over all
/// points computes it, and a box is skipped only when no point in it can give a smaller value,
/// so the least is the same to the bit.
class GrownSizeTree {
 public:
  GrownSizeTree() = default;
  /// `growth` is g, at least 0; `points` and `sizes` have the same length.
  GrownSizeTree(const std::vector<DPoint3>& points, const std::vector<double>& sizes,
                double growth);

  bool empty() const { return boxes_.empty(); }
  /// The least of `bound` and of the grown sizes at the point.
  double least(const DPoint3& point, double bound) const;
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
  std::vector<int> order_;  ///< the points' indexes in the tree's order
};

}  // namespace quorvex
