#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "baselib/vectors/points.h"
#include "engine/domain/box_tree.h"

namespace quorvex {

/// The box of the points within `radius` of a point, and a little more for rounding; all space
/// when the radius is not finite.
inline DRect3 query_box(const DPoint3& p, double radius) {
  if (!std::isfinite(radius))
    return {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL};
  const double size = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
  const double r = radius * (1 + 1e-9) + 1e-9 * size;
  return box_around(p, r);
}

/// A changing set of numbered boxes in space. Each is kept in the smallest cube that holds its
/// centre and is at least as large as it, so a search meets few boxes at any grading. A box whose
/// centre lies outside the bounds stays at the top, where every search meets it.
class LooseOctree {
 public:
  explicit LooseOctree(const DRect3& bounds = {});

  /// Enters a box, or moves the one of that number.
  void place(int id, const DRect3& box);
  void remove(int id);

  /// Calls `visit`(id) once for every box that meets the given one, in no particular order.
  template <class Visit>
  void for_each(const DRect3& box, const Visit& visit) const;

 private:
  static constexpr int kDeepest = 40;

  struct Cube {
    DPoint3 centre;
    double half;
    int parent;
    std::array<int, 8> children{};
    int first = -1;  ///< of its own boxes
    int count = 0;   ///< those of its descendants included
  };
  struct Entry {
    DRect3 box;
    int cube = -1, next = -1;
  };

  std::vector<Cube> cubes_;
  std::vector<Entry> entries_;
};

template <class Visit>
void LooseOctree::for_each(const DRect3& box, const Visit& visit) const {
  if (cubes_.empty() || cubes_[0].count == 0) return;
  // Each level below the top adds at most seven cubes to the stack.
  int stack[8 * kDeepest + 8];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Cube& cube = cubes_[stack[--top]];
    for (int id = cube.first; id >= 0; id = entries_[id].next)
      if (boxes_meet(entries_[id].box, box)) visit(id);
    for (int child : cube.children) {
      if (child == 0) continue;
      const Cube& c = cubes_[child];
      // A cube's boxes reach at most half its size beyond it.
      const double reach = 2 * c.half;
      if (c.count > 0 && box.xmin <= c.centre.x + reach && box.xmax >= c.centre.x - reach &&
          box.ymin <= c.centre.y + reach && box.ymax >= c.centre.y - reach &&
          box.zmin <= c.centre.z + reach && box.zmax >= c.centre.z - reach)
        stack[top++] = child;
    }
  }
}

}  // namespace quorvex
