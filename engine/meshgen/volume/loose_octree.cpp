#include "engine/meshgen/volume/loose_octree.h"

#include <algorithm>
#include <cmath>

namespace quorvex {
namespace {

DPoint3 centre_of(const DRect3& box) {
  return {(box.xmin + box.xmax) / 2, (box.ymin + box.ymax) / 2, (box.zmin + box.zmax) / 2};
}

}  // namespace

LooseOctree::LooseOctree(const DRect3& bounds)
    : cubes_{{centre_of(bounds), largest_extent(bounds) / 2, -1}} {}

void LooseOctree::place(int id, const DRect3& box) {
  if (id >= static_cast<int>(entries_.size())) entries_.resize(id + 1);
  remove(id);
  const DPoint3 centre = centre_of(box);
  const double size = largest_extent(box);
  int at = 0;
  // A box goes down to a cube of at least its size, and only while its centre lies in the cube:
  // then it reaches at most half the cube's size beyond it.
  for (int depth = 0; depth < kDeepest && size <= cubes_[at].half; ++depth) {
    const Cube cube = cubes_[at];
    const DPoint3 offset = centre - cube.centre;
    if (!(std::fabs(offset.x) <= cube.half && std::fabs(offset.y) <= cube.half &&
          std::fabs(offset.z) <= cube.half))
      break;
    const int right = offset.x > 0, up = offset.y > 0, above = offset.z > 0;
    const int k = 4 * above + 2 * up + right;
    int child = cube.children[k];
    if (child == 0) {
      const double half = cube.half / 2;
      child = cubes_[at].children[k] = static_cast<int>(cubes_.size());
      cubes_.push_back(
          {cube.centre + DPoint3{right ? half : -half, up ? half : -half, above ? half : -half},
           half, at});
    }
    at = child;
  }
  entries_[id] = {box, at, cubes_[at].first};
  cubes_[at].first = id;
  for (; at >= 0; at = cubes_[at].parent) ++cubes_[at].count;
}

void LooseOctree::remove(int id) {
  if (id >= static_cast<int>(entries_.size())) return;
  Entry& entry = entries_[id];
  if (entry.cube < 0) return;
  int* link = &cubes_[entry.cube].first;
  while (*link != id) link = &entries_[*link].next;
  *link = entry.next;
  for (int at = entry.cube; at >= 0; at = cubes_[at].parent) --cubes_[at].count;
  entry.cube = -1;
}

}  // namespace quorvex
