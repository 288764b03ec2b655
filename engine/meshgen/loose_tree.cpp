#include "engine/meshgen/loose_tree.h"

#include <algorithm>
#include <cmath>

namespace quorvex {

template <int D>
LooseTree<D>::LooseTree(const Box& bounds) {
  const Corner lo = low(bounds), hi = high(bounds);
  Cell top{{}, 0, -1};
  for (int k = 0; k < D; ++k) {
    top.centre[k] = (lo[k] + hi[k]) / 2;
    top.half = std::max(top.half, (hi[k] - lo[k]) / 2);
  }
  set_reach(top);
  cells_.push_back(top);
}

template <int D>
void LooseTree<D>::set_reach(Cell& cell) {
  const double reach = 2 * cell.half;
  for (int k = 0; k < D; ++k) {
    cell.reach_low[k] = cell.centre[k] - reach;
    cell.reach_high[k] = cell.centre[k] + reach;
  }
}

template <int D>
void LooseTree<D>::place(int id, const Box& box) {
  if (id >= static_cast<int>(entries_.size())) entries_.resize(id + 1);
  remove(id);
  const Corner lo = low(box), hi = high(box);
  Corner centre;
  double size = 0;
  for (int k = 0; k < D; ++k) {
    centre[k] = (lo[k] + hi[k]) / 2;
    size = std::max(size, hi[k] - lo[k]);
  }
  int at = 0;
  // A box goes down to a cell of at least its size, and only while its centre lies in the cell:
  // then it reaches at most half the cell's size beyond it.
  for (int depth = 0; depth < kDeepest && size <= cells_[at].half; ++depth) {
    // Read before a new cell may move the others.
    const Corner cell_centre = cells_[at].centre;
    const double cell_half = cells_[at].half;
    bool inside = true;
    int k = 0;
    for (int a = 0; a < D; ++a) {
      const double offset = centre[a] - cell_centre[a];
      inside = inside && std::fabs(offset) <= cell_half;
      if (offset > 0) k |= 1 << a;
    }
    if (!inside) break;
    int child = cells_[at].children[k];
    if (child == 0) {
      const double half = cell_half / 2;
      Cell made{cell_centre, half, at};
      for (int a = 0; a < D; ++a) made.centre[a] += (k >> a & 1) ? half : -half;
      made.slot = k;
      set_reach(made);
      child = cells_[at].children[k] = static_cast<int>(cells_.size());
      cells_.push_back(made);
    }
    at = child;
  }
  entries_[id] = {box, at};
  cells_[at].boxes.push_back({box, id});
  for (; at >= 0; at = cells_[at].parent) {
    Cell& cell = cells_[at];
    if (cell.count++ == 0 && cell.parent >= 0) cells_[cell.parent].occupied |= 1u << cell.slot;
  }
}

template <int D>
void LooseTree<D>::remove(int id) {
  if (id >= static_cast<int>(entries_.size())) return;
  Entry& entry = entries_[id];
  if (entry.cell < 0) return;
  // The others keep their order.
  std::vector<Held>& boxes = cells_[entry.cell].boxes;
  boxes.erase(std::ranges::find(boxes, id, &Held::id));
  for (int at = entry.cell; at >= 0; at = cells_[at].parent) {
    Cell& cell = cells_[at];
    if (--cell.count == 0 && cell.parent >= 0) cells_[cell.parent].occupied &= ~(1u << cell.slot);
  }
  entry.cell = -1;
}

template class LooseTree<2>;
template class LooseTree<3>;

}  // namespace quorvex
