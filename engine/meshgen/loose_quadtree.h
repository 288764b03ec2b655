#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "baselib/vectors/points.h"

namespace quorvex {

/// A changing set of numbered boxes in the plane. Each is kept in the smallest square that holds
/// its centre and is at least as large as it, so a search meets few boxes at any grading.
class LooseQuadtree {
 public:
  /// The centres of all boxes must lie within the bounds.
  explicit LooseQuadtree(const DRect& bounds = {});

  /// Enters a box, or moves the one of that number.
  void place(int id, const DRect& box);
  void remove(int id);

  /// Whether `test(id)` holds for any box that meets the given one.
  template <class Test>
  bool any_of(const DRect& box, const Test& test) const {
    return any_below(squares_[0], box, test);
  }

 private:
  struct Square {
    DPoint centre;
    double half;
    int parent;
    std::array<int, 4> children{};
    int first = -1;  ///< of its own boxes
    int count = 0;   ///< those of its descendants included
  };
  struct Entry {
    DRect box;
    int square = -1, next = -1;
  };

  template <class Test>
  bool any_below(const Square& square, const DRect& box, const Test& test) const {
    for (int id = square.first; id >= 0; id = entries_[id].next) {
      const DRect& b = entries_[id].box;
      if (b.xmin <= box.xmax && box.xmin <= b.xmax && b.ymin <= box.ymax && box.ymin <= b.ymax &&
          test(id))
        return true;
    }
    for (int child : square.children) {
      if (child == 0) continue;
      const Square& s = squares_[child];
      if (s.count > 0 && box.xmin <= s.centre.x + 2 * s.half &&
          box.xmax >= s.centre.x - 2 * s.half && box.ymin <= s.centre.y + 2 * s.half &&
          box.ymax >= s.centre.y - 2 * s.half && any_below(s, box, test))
        return true;
    }
    return false;
  }

  std::vector<Square> squares_;
  std::vector<Entry> entries_;
};

}  // namespace quorvex
