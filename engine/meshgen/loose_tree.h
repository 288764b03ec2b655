#pragma once

#include <array>
#include <type_traits>
#include <vector>

#include "baselib/vectors/points.h"

namespace quorvex {

/// A changing set of numbered boxes in the plane (D = 2) or in space (D = 3). Each is kept in the
/// smallest square or cube that holds its centre and is at least as large as it, so a search
/// meets few boxes at any grading. A box whose centre lies outside the bounds stays at the top,
/// where every search meets it.
template <int D>
class LooseTree {
 public:
  using Box = std::conditional_t<D == 2, DRect, DRect3>;

  explicit LooseTree(const Box& bounds = {});

  /// Enters a box, or moves the one of that number.
  void place(int id, const Box& box);
  void remove(int id);

  /// Calls `visit`(id) once for every box that meets the given one, in no particular order.
  template <class Visit>
  void for_each(const Box& box, const Visit& visit) const {
    walk(box, [&](int id) {
      visit(id);
      return false;
    });
  }
  /// Whether `test`(id) holds for any box that meets the given one.
  template <class Test>
  bool any_of(const Box& box, const Test& test) const {
    return walk(box, test);
  }
  /// Whether the entered box of that number meets the given one, as a search tests it.
  bool meets(int id, const Box& box) const { return meet(entries_[id].box, box); }

 private:
  static constexpr int kDeepest = 40, kChildren = 1 << D;
  using Corner = std::array<double, D>;

  /// A box kept in a cell, beside its number, so that a search reads a cell's boxes in a row.
  struct Held {
    Box box;
    int id;
  };
  struct Cell {
    Corner centre;
    double half;
    int parent;
    std::array<int, kChildren> children{};
    int count = 0;            ///< boxes, those of its descendants included
    std::vector<Held> boxes;  ///< its own, the latest entered last
  };
  struct Entry {
    Box box;
    int cell = -1;
  };

  static Corner low(const Box& box) {
    if constexpr (D == 2)
      return {box.xmin, box.ymin};
    else
      return {box.xmin, box.ymin, box.zmin};
  }
  static Corner high(const Box& box) {
    if constexpr (D == 2)
      return {box.xmax, box.ymax};
    else
      return {box.xmax, box.ymax, box.zmax};
  }
  static bool meet(const Box& a, const Box& b) {
    const Corner a_low = low(a), a_high = high(a), b_low = low(b), b_high = high(b);
    for (int k = 0; k < D; ++k)
      if (!(a_low[k] <= b_high[k] && b_low[k] <= a_high[k])) return false;
    return true;
  }

  /// Whether `test`(id) holds for a box that meets the given one; stops at the first.
  template <class Test>
  bool walk(const Box& box, const Test& test) const;

  std::vector<Cell> cells_;
  std::vector<Entry> entries_;
};

template <int D>
template <class Test>
bool LooseTree<D>::walk(const Box& box, const Test& test) const {
  if (cells_.empty() || cells_[0].count == 0) return false;
  const Corner box_low = low(box), box_high = high(box);
  // Each level below the top adds at most kChildren - 1 cells to the stack.
  int stack[kChildren * kDeepest + kChildren];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Cell& cell = cells_[stack[--top]];
    // The latest entered first.
    for (auto held = cell.boxes.rbegin(); held != cell.boxes.rend(); ++held)
      if (meet(held->box, box) && test(held->id)) return true;
    for (int child : cell.children) {
      if (child == 0) continue;
      const Cell& c = cells_[child];
      if (c.count == 0) continue;
      // A cell's boxes reach at most half its size beyond it.
      const double reach = 2 * c.half;
      bool near = true;
      for (int k = 0; k < D && near; ++k)
        near = box_low[k] <= c.centre[k] + reach && box_high[k] >= c.centre[k] - reach;
      if (near) stack[top++] = child;
    }
  }
  return false;
}

using LooseQuadtree = LooseTree<2>;
using LooseOctree = LooseTree<3>;

}  // namespace quorvex
