// What a computational mesh carries across the splitting and merging of its cells: the linked
// fields, the error measure, the split history and the area growth of a moving mesh.
#include <algorithm>

#include "engine/mesh/comp_mesh.h"

namespace quorvex {
namespace {

/// The smallest local coordinate of the locator: negative outside the cell.
double least_coordinate(const Locator& at, int dimension) {
  double least = at[1];
  for (int k = 2; k <= dimension + 1; ++k) least = std::min(least, at[k]);
  return least;
}

/// The local coordinates of the midpoint of side k of a triangle.
LocalCoord side_midpoint(int k) {
  LocalCoord at;
  at[next_corner(k)] = at[prior_corner(k)] = 0.5;
  return at;
}

}  // namespace

bool CompMesh::may_split2(int n1, int n2) const {
  // The chain of a periodic edge, and every chain of a surface, must go on matching another.
  const int on_edge = relaxing ? shared_bdid2(n1, n2) : 0;
  return on_edge == 0 || (space_dimension == 2 && domain->edges[on_edge].map == 0);
}

void CompMesh::load_refine_element(int index, int cell, bool with_values) {
  if (std::ssize(refine_elements_) <= index) refine_elements_.resize(index + 1);
  Element& element = refine_elements_[index];
  load_cell(element, cell);
  if (with_values && !linked_values.empty()) element.gather_vectors(linked_values);
}

void CompMesh::transfer_values(int cell, unsigned mask, ListView<int> sources, Source search) {
  if (linked_values.empty() || !numbered || dof_slots(transfer_slots_, mask) == 0) return;
  Element& target = work_element;
  load_cell(target, cell);
  target.gather_vectors(linked_values);
  transfer_targets_.resize_all(linked_values.size(), target.NCOF);
  for (int slot : transfer_slots_) {
    const DPoint3 point = target.global_point(basis->nodal[slot]);
    Element* source = &refine_elements_[sources[1]];
    if (search == Source::localize) {
      source->locator.localize(point);
    } else {
      // The first old cell that holds the point; failing that, the one it is least outside.
      double best = -1e300;
      Element* nearest = source;
      for (int index : sources) {
        Element& candidate = refine_elements_[index];
        if (candidate.locator.inside(point, 1e-3)) {
          nearest = &candidate;
          break;
        }
        if (const double least = least_coordinate(candidate.locator, dimension); least > best) {
          best = least;
          nearest = &candidate;
        }
      }
      source = nearest;
      source->locator.localize(point);
    }
    for (int row = 1; row <= linked_values.size(); ++row)
      transfer_targets_[row][slot] = source->locator.interpolate(source->values[row]);
  }
  target.fit_coefficients(transfer_targets_, transfer_slots_);
  target.scatter_vectors(linked_values);
}

void CompMesh::hold_cells(const LVector& cells) {
  held_sources_.clear();
  for (int i = 1; i <= cells.size(); ++i) {
    held_sources_.push(i);
    load_refine_element(i, cells[i], true);
  }
}

void CompMesh::refill_cell(int cell, unsigned mask) {
  if (!held_sources_.empty()) transfer_values(cell, mask, held_sources_, Source::inside_or_nearest);
}

void CompMesh::presplit1(int cell) { load_refine_element(1, cell, true); }

void CompMesh::postsplit1(int a, int l) {
  const int m = NODIX[a][2];
  if (!linked_values.empty() && numbered) {
    Locator& old = refine_elements_[1].locator;
    old.move_to(LocalCoord::on_line(0.5));
    for (int row = 1; row <= linked_values.size(); ++row)
      (*linked_values[row])[NODECOF[m]] = old.interpolate(refine_elements_[1].values[row]);
  }
  for (int cell : {a, l}) transfer_values(cell, EntityMask::interior, {1}, Source::localize);
  if (scale_on) SCALE[m] = (SCALE[NODIX[a][1]] + SCALE[NODIX[l][2]]) / 2;
  if (cell_curved(a)) CELLFLAGS[l] |= CellFlag::curved;
  MEASURE[a] = MEASURE[l] = MEASURE[a] * kSplitMeasureFactor;
  CELLFLAGS[a] |= CellFlag::split;
  CELLFLAGS[l] |= CellFlag::split;
  push_splitnode(a, 1, 2);
  push_splitnode(l, 2, 1);
}

void CompMesh::premerge1(int kept, int removed) {
  load_refine_element(1, kept, true);
  load_refine_element(2, removed, true);
}

void CompMesh::postmerge1(int kept, int removed) {
  transfer_values(kept, EntityMask::interior, {1, 2}, Source::inside_or_nearest);
  MEASURE[kept] += MEASURE[removed];
  if (!SPLITNODE[kept].empty()) SPLITNODE[kept].pop();
  CELLFLAGS[kept] |= CellFlag::merged;
}

void CompMesh::presplit2(int a, int b, int n1, int n2, int m) {
  load_refine_element(1, a, false);
  if (b >= 1) load_refine_element(2, b, false);
  if (scale_on) SCALE[m] = (SCALE[n1] + SCALE[n2]) / 2;
  if (snapping || relaxing) snap_to_edge(a, b, n1, n2, m);
}

void CompMesh::snap_to_edge(int a, int b, int n1, int n2, int m) {
  const int on_edge = shared_bdid2(n1, n2);
  if (on_edge == 0) return;
  NODEKIND[m] = NodeKind::edge;
  NBDID[m] = on_edge;
  if (relaxing) {
    LVector& chain = edge_nodes[on_edge];
    chain.insert_at(std::max(chain.find(n1), chain.find(n2)), m);
  }
  if (!domain->edges[on_edge].curved()) return;

  DPoint3 snapped = POS[m];
  domain->edges[on_edge].push_to_bdry(snapped);
  for (int cell : {a, b}) {
    if (cell <= 0) continue;
    const int k = side_of_nodes(cell, n1, n2);
    const DPoint3 apex = corner(cell, k), reach = snapped - apex;
    if (cross_z(corner(cell, next_corner(k)) - apex, reach) <= 0 ||
        cross_z(reach, corner(cell, prior_corner(k)) - apex) <= 0)
      return;
  }
  POS[m] = snapped;
}

void CompMesh::postsplit2(int a, Row<3> row_a, int b, Row<3> row_b, int f, int d) {
  const int m = NODIX[a][row_a[3]];
  const double old_area_a = refine_elements_[1].straight_measure();
  const double old_area_b = b >= 1 ? refine_elements_[2].straight_measure() : 0;
  if (!linked_values.empty() && numbered) {
    Element& old_a = refine_elements_[1];
    old_a.gather_vectors(linked_values);
    if (b >= 1) refine_elements_[2].gather_vectors(linked_values);
    old_a.locator.move_to(side_midpoint(row_a[1]));
    for (int row = 1; row <= linked_values.size(); ++row)
      (*linked_values[row])[NODECOF[m]] = old_a.locator.interpolate(old_a.values[row]);
  }
  using namespace EntityMask;
  transfer_values(a, side(row_a[1]) | side(row_a[2]) | interior, {1}, Source::localize);
  transfer_values(d, side(row_a[1]) | interior, {1}, Source::localize);
  if (b >= 1) {
    transfer_values(b, side(row_b[3]) | interior, {2}, Source::localize);
    transfer_values(f, interior, {2}, Source::localize);
  }

  if (sides_valid && images_on && cell_side_bdid(a, row_a[1]) > 0 && NABOR[a][row_a[1]] < 0)
    split_trace.set_pair(a, row_a[1], d, row_a[1]);

  MEASURE[a] = MEASURE[d] = MEASURE[a] * kSplitMeasureFactor;
  for (int cell : {a, d}) CELLFLAGS[cell] |= CellFlag::split;
  if (b >= 1) {
    MEASURE[b] = MEASURE[f] = MEASURE[b] * kSplitMeasureFactor;
    for (int cell : {b, f}) CELLFLAGS[cell] |= CellFlag::split;
    push_splitnode(a, 1, row_a[3]);
    push_splitnode(b, 2, row_b[2]);
    push_splitnode(f, 3, row_b[3]);
    push_splitnode(d, 4, row_a[2]);
  } else {
    push_splitnode(d, 1, row_a[2]);
    push_splitnode(a, 2, row_a[3]);
  }

  if (area_tracking && old_area_a != 0) {
    const double growth = AREAGROWTH[a] / old_area_a;
    AREAGROWTH[d] = growth * straight_measure(d);
    AREAGROWTH[a] = growth * straight_measure(a);
  }
  if (area_tracking && b >= 1 && old_area_b != 0) {
    const double growth = AREAGROWTH[b] / old_area_b;
    AREAGROWTH[f] = growth * straight_measure(f);
    AREAGROWTH[b] = growth * straight_measure(b);
  }
}

void CompMesh::premerge2(int a, int b, int c, int d) {
  load_refine_element(1, a, true);
  load_refine_element(4, d, true);
  if (b > 0) {
    load_refine_element(2, b, true);
    load_refine_element(3, c, true);
  }
}

void CompMesh::postmerge2(int /*node*/, int a, Row<3> row_a, int b, Row<3> /*row_b*/, int c,
                          int d) {
  transfer_values(a, EntityMask::side(row_a[1]) | EntityMask::interior, {1, 4},
                  Source::inside_or_nearest);
  if (b > 0) transfer_values(b, EntityMask::interior, {2, 3}, Source::inside_or_nearest);
  for (auto [kept, removed] : {std::pair{a, d}, {b, c}}) {
    if (kept <= 0) continue;
    MEASURE[kept] += MEASURE[removed];
    if (!SPLITNODE[kept].empty()) SPLITNODE[kept].pop();
    CELLFLAGS[kept] |= CellFlag::merged;
    if (area_tracking) AREAGROWTH[kept] += AREAGROWTH[removed];
  }
}

void CompMesh::presplit3(const LegRing& ring, int n1, int n2, int m) {
  if (scale_on) SCALE[m] = (SCALE[n1] + SCALE[n2]) / 2;
  for (int i = 1; i <= ring.cells.size(); ++i)
    if (ring.cells[i] > 0) load_refine_element(i, ring.cells[i], true);
}

void CompMesh::postsplit3(int a, Row<4> row, unsigned mask_a, int made, unsigned mask_made,
                          int position) {
  transfer_values(a, mask_a, {position}, Source::localize);
  transfer_values(made, mask_made, {position}, Source::localize);
  MEASURE[a] = MEASURE[made] = MEASURE[a] * kSplitMeasureFactor;
  CELLFLAGS[a] |= CellFlag::split;
  CELLFLAGS[made] |= CellFlag::split;
  if (images_on) {
    const bool prior_image = NABOR[a][row[3]] < 0, next_image = NABOR[a][row[4]] < 0;
    if (prior_image) split_trace.add_pair(a, row[3], made, 4);
    if (next_image) split_trace.add_pair(a, row[4], made, 3);
    if (prior_image || next_image) split_trace.set_left_leg(NODIX[a][row[1]], NODIX[made][1]);
  }
  push_splitnode(a, row[1], row[2]);
  push_splitnode(made, 1, 2);
}

void CompMesh::premerge3(const LVector& kept, const LVector& removed) {
  for (int i = 1; i <= kept.size(); ++i) {
    load_refine_element(2 * i - 1, kept[i], true);
    load_refine_element(2 * i, removed[i], true);
  }
}

void CompMesh::postmerge3(int kept, unsigned mask, int removed, int pair) {
  transfer_values(kept, mask, {2 * pair - 1, 2 * pair}, Source::inside_or_nearest);
  MEASURE[kept] += MEASURE[removed];
}

}  // namespace quorvex
