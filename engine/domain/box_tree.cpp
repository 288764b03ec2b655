#include "engine/domain/box_tree.h"

namespace quorvex {

BoxTree::BoxTree(std::vector<Item> items) : items_(std::move(items)) {
  if (items_.empty()) return;
  nodes_.push_back({kEmptyBox, 0, 0, static_cast<int>(items_.size()), 0});
  split(0);
}

void BoxTree::split(int node) {
  const int first = nodes_[node].first, last = nodes_[node].last;
  DRect3 box = kEmptyBox, centres = kEmptyBox;
  double least_weight = items_[first].weight;
  for (int i = first; i < last; ++i) {
    const DRect3& b = items_[i].box;
    box.merge(b);
    centres.extend(DPoint3{b.xmin + b.xmax, b.ymin + b.ymax, b.zmin + b.zmax});
    least_weight = std::min(least_weight, items_[i].weight);
  }
  nodes_[node].box = box;
  nodes_[node].least_weight = least_weight;
  if (last - first <= kLeafSize) return;

  const double x = centres.xmax - centres.xmin, y = centres.ymax - centres.ymin;
  const int axis = centres.zmax - centres.zmin > std::max(x, y) ? 2 : y > x;
  const auto low = axis == 0 ? &DRect3::xmin : axis == 1 ? &DRect3::ymin : &DRect3::zmin;
  const auto high = axis == 0 ? &DRect3::xmax : axis == 1 ? &DRect3::ymax : &DRect3::zmax;
  const int middle = (first + last) / 2, child = static_cast<int>(nodes_.size());
  std::nth_element(items_.begin() + first, items_.begin() + middle, items_.begin() + last,
                   [&](const Item& a, const Item& b) {
                     return a.box.*low + a.box.*high < b.box.*low + b.box.*high;
                   });
  nodes_[node].child = child;
  nodes_.push_back({kEmptyBox, 0, first, middle, 0});
  nodes_.push_back({kEmptyBox, 0, middle, last, 0});
  split(child);
  split(child + 1);
}

}  // namespace quorvex
