#include "engine/meshgen/loose_quadtree.h"

namespace quorvex {
namespace {

constexpr int kDeepest = 40;

DPoint centre_of(const DRect& box) {
  return {(box.xmin + box.xmax) / 2, (box.ymin + box.ymax) / 2};
}
double size_of(const DRect& box) { return std::max(box.xmax - box.xmin, box.ymax - box.ymin); }

}  // namespace

LooseQuadtree::LooseQuadtree(const DRect& bounds)
    : squares_{{centre_of(bounds), size_of(bounds) / 2, -1}} {}

void LooseQuadtree::place(int id, const DRect& box) {
  if (id >= static_cast<int>(entries_.size())) entries_.resize(id + 1);
  remove(id);
  const DPoint centre = centre_of(box);
  int at = 0;
  // Stopping a level early keeps the tree small, at the price of a few more boxes to a square.
  for (int depth = 0; depth < kDeepest && 2 * size_of(box) <= squares_[at].half; ++depth) {
    const Square square = squares_[at];
    const bool right = centre.x > square.centre.x, up = centre.y > square.centre.y;
    int child = square.children[2 * up + right];
    if (child == 0) {
      const double half = square.half / 2;
      child = squares_[at].children[2 * up + right] = static_cast<int>(squares_.size());
      squares_.push_back(
          {square.centre + DPoint{right ? half : -half, up ? half : -half}, half, at});
    }
    at = child;
  }
  entries_[id] = {box, at, squares_[at].first};
  squares_[at].first = id;
  for (; at >= 0; at = squares_[at].parent) ++squares_[at].count;
}

void LooseQuadtree::remove(int id) {
  Entry& entry = entries_[id];
  if (entry.square < 0) return;
  int* link = &squares_[entry.square].first;
  while (*link != id) link = &entries_[*link].next;
  *link = entry.next;
  for (int at = entry.square; at >= 0; at = squares_[at].parent) --squares_[at].count;
  entry.square = -1;
}

}  // namespace quorvex
