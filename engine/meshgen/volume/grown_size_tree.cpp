#include "engine/meshgen/volume/grown_size_tree.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quorvex {

namespace {

constexpr int kLeafPoints = 16;

double coordinate(const DPoint3& p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

}  // namespace

GrownSizeTree::GrownSizeTree(const std::vector<DPoint3>& points, const std::vector<double>& sizes,
                             double growth)
    : growth_(growth), points_(points), sizes_(sizes) {
  const int count = static_cast<int>(points_.size());
  if (count == 0) return;
  order_.resize(count);
  std::iota(order_.begin(), order_.end(), 0);
  boxes_.reserve(4 * (count / kLeafPoints + 1));
  boxes_.emplace_back();
  parent_.push_back(-1);
  leaf_.resize(count);
  build(0, 0, count);
  slot_.resize(count);
  for (int k = 0; k < count; ++k) slot_[order_[k]] = k;
  // The points in the tree's order, so that a leaf's lie together.
  std::vector<DPoint3> ordered_points(count);
  std::vector<double> ordered_sizes(count);
  for (int k = 0; k < count; ++k) {
    ordered_points[k] = points_[order_[k]];
    ordered_sizes[k] = sizes_[order_[k]];
  }
  points_ = std::move(ordered_points);
  sizes_ = std::move(ordered_sizes);
}

void GrownSizeTree::build(int index, int begin, int end) {
  Box box{points_[order_[begin]], points_[order_[begin]], sizes_[order_[begin]], begin, end, 0};
  for (int k = begin + 1; k < end; ++k) {
    const DPoint3& p = points_[order_[k]];
    box.low = {std::min(box.low.x, p.x), std::min(box.low.y, p.y), std::min(box.low.z, p.z)};
    box.high = {std::max(box.high.x, p.x), std::max(box.high.y, p.y), std::max(box.high.z, p.z)};
    box.smallest = std::min(box.smallest, sizes_[order_[k]]);
  }
  if (end - begin > kLeafPoints) {
    const DPoint3 span = box.high - box.low;
    const int axis = span.x >= span.y && span.x >= span.z ? 0 : span.y >= span.z ? 1 : 2;
    const int middle = begin + (end - begin) / 2;
    std::nth_element(
        order_.begin() + begin, order_.begin() + middle, order_.begin() + end,
        [&](int a, int b) { return coordinate(points_[a], axis) < coordinate(points_[b], axis); });
    box.first_child = static_cast<int>(boxes_.size());
    boxes_.emplace_back();
    boxes_.emplace_back();
    parent_.push_back(index);
    parent_.push_back(index);
    boxes_[index] = box;
    build(box.first_child, begin, middle);
    build(box.first_child + 1, middle, end);
  } else {
    boxes_[index] = box;
    for (int k = begin; k < end; ++k) leaf_[k] = index;
  }
}

void GrownSizeTree::lower(int index, double size) {
  const int k = slot_[index];
  sizes_[k] = size;
  // A box's least is at most its halves', so the climb stops at the first box it cannot lower.
  for (int b = leaf_[k]; b >= 0 && size < boxes_[b].smallest; b = parent_[b])
    boxes_[b].smallest = size;
}

double GrownSizeTree::lower_bound(const Box& box, const DPoint3& p) const {
  // Each term is at most the point's own, rounding included: rounding keeps the order of values.
  const double dx = std::max({box.low.x - p.x, p.x - box.high.x, 0.0});
  const double dy = std::max({box.low.y - p.y, p.y - box.high.y, 0.0});
  const double dz = std::max({box.low.z - p.z, p.z - box.high.z, 0.0});
  return growth_ * std::sqrt(dx * dx + dy * dy + dz * dz) + box.smallest;
}

double GrownSizeTree::least(const DPoint3& p, double bound) const {
  double s = bound;
  if (boxes_.empty()) return s;
  // Lookups come in runs of nearby points, whose least is often set by the same point: starting
  // from that point's value prunes more boxes at once. Any start gives the same least.
  thread_local int hint = 0;
  int best = hint < static_cast<int>(points_.size()) ? hint : 0;
  s = std::min(s, growth_ * norm(p - points_[best]) + sizes_[best]);
  // The halves split at the median, so the depth is below 64 and so is the stack.
  int stack[130];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Box& box = boxes_[stack[--top]];
    if (lower_bound(box, p) >= s) continue;
    if (box.first_child == 0) {
      for (int k = box.begin; k < box.end; ++k) {
        const double value = growth_ * norm(p - points_[k]) + sizes_[k];
        if (value < s) {
          s = value;
          best = k;
        }
      }
      continue;
    }
    const int near = box.first_child, far = box.first_child + 1;
    const double near_bound = lower_bound(boxes_[near], p), far_bound = lower_bound(boxes_[far], p);
    // The more promising half goes on top, to lower the bound sooner.
    const bool swap = far_bound < near_bound;
    const int first = swap ? far : near, second = swap ? near : far;
    const double first_bound = swap ? far_bound : near_bound;
    const double second_bound = swap ? near_bound : far_bound;
    if (second_bound < s) stack[top++] = second;
    if (first_bound < s) stack[top++] = first;
  }
  hint = best;
  return s;
}

void GrownSizeTree::collect(const DPoint3& p, double limit, std::vector<int>& list) const {
  if (boxes_.empty()) return;
  int stack[130];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Box& box = boxes_[stack[--top]];
    if (lower_bound(box, p) > limit) continue;
    if (box.first_child == 0) {
      for (int k = box.begin; k < box.end; ++k)
        if (growth_ * norm(p - points_[k]) + sizes_[k] <= limit) list.push_back(order_[k]);
      continue;
    }
    stack[top++] = box.first_child + 1;
    stack[top++] = box.first_child;
  }
}

}  // namespace quorvex
