#pragma once

#include <algorithm>
#include <array>
#include <bit>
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

  /// Calls `visit`(id) once for every box that meets the given one. The order depends only on
  /// what was entered, and those of one cell come latest entered first.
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
  /// Calls `visit`(id) once for every box that meets the box `query`() gives, visiting the cells
  /// nearest `from` first. That box may shrink as the visits go on; cells and boxes beyond it
  /// are then passed over.
  template <class Query, class Visit>
  void for_each_nearest(const std::array<double, D>& from, const Query& query,
                        const Visit& visit) const;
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
    /// How far its boxes reach: at most half its size beyond it.
    Corner reach_low{}, reach_high{};
    int slot = 0;             ///< among its parent's children
    unsigned occupied = 0;    ///< bit k set while child k or its descendants hold a box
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

  /// Sets how far the cell's boxes may reach.
  static void set_reach(Cell& cell);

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
    // The children that hold boxes, in order.
    for (unsigned left = cell.occupied; left != 0; left &= left - 1) {
      const int child = cell.children[std::countr_zero(left)];
      const Cell& c = cells_[child];
      bool near = true;
      for (int k = 0; k < D && near; ++k)
        near = box_low[k] <= c.reach_high[k] && box_high[k] >= c.reach_low[k];
      if (near) stack[top++] = child;
    }
  }
  return false;
}

template <int D>
template <class Query, class Visit>
void LooseTree<D>::for_each_nearest(const std::array<double, D>& from, const Query& query,
                                    const Visit& visit) const {
  if (cells_.empty() || cells_[0].count == 0) return;
  const auto reaches = [](const Cell& c, const Corner& box_low, const Corner& box_high) {
    for (int k = 0; k < D; ++k)
      if (!(box_low[k] <= c.reach_high[k] && box_high[k] >= c.reach_low[k])) return false;
    return true;
  };
  int stack[kChildren * kDeepest + kChildren];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const int at = stack[--top];
    const Cell& cell = cells_[at];
    Box box = query();
    // The box may have shrunk since the cell was put on the stack. The top cell also holds the
    // boxes whose centres lie outside the bounds, which its reach need not cover.
    if (at != 0 && !reaches(cell, low(box), high(box))) continue;
    for (auto held = cell.boxes.rbegin(); held != cell.boxes.rend(); ++held)
      if (meet(held->box, box)) {
        visit(held->id);
        box = query();
      }
    const Corner box_low = low(box), box_high = high(box);
    std::array<std::pair<double, int>, kChildren> near;
    int count = 0;
    for (unsigned left = cell.occupied; left != 0; left &= left - 1) {
      const int child = cell.children[std::countr_zero(left)];
      const Cell& c = cells_[child];
      if (!reaches(c, box_low, box_high)) continue;
      double distance = 0;
      for (int k = 0; k < D; ++k) {
        const double d = std::max({c.reach_low[k] - from[k], from[k] - c.reach_high[k], 0.0});
        distance += d * d;
      }
      // Kept farthest first, so that the nearest goes on the stack last and is taken next.
      int k = count++;
      for (; k > 0 && near[k - 1].first < distance; --k) near[k] = near[k - 1];
      near[k] = {distance, child};
    }
    for (int k = 0; k < count; ++k) stack[top++] = near[k].second;
  }
}

using LooseQuadtree = LooseTree<2>;
using LooseOctree = LooseTree<3>;

}  // namespace quorvex
