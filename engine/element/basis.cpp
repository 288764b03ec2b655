#include "engine/element/basis.h"

namespace quorvex {
namespace {

constexpr double kThird = 1.0 / 3;
constexpr double kTwoThirds = 2.0 / 3;

/// Recomputes the dependent coordinate, so that the coordinates sum to 1 as rounded.
LocalCoord closed(const LocalCoord& at, int dimension) {
  if (dimension == 1) return LocalCoord::on_line(at.P);
  return dimension == 2 ? LocalCoord::in_triangle(at.P, at.Q)
                        : LocalCoord::in_tetra(at.P, at.Q, at.R);
}

/// The point a third or two thirds of the way along an edge.
LocalCoord edge_third(int edge, bool near_second) {
  LocalCoord at;
  at[kEdgeCorners[edge].first] = near_second ? kThird : kTwoThirds;
  at[kEdgeCorners[edge].second] = near_second ? kTwoThirds : kThird;
  return at;
}

void add_function(Basis& basis, LayoutEntry entry, const LocalCoord& nodal,
                  const LocalCoord& alternate) {
  basis.layout.push(entry);
  basis.nodal.push(closed(nodal, basis.Dim));
  basis.alternate.push(closed(alternate, basis.Dim));
}

/// A segment is its own edge, and runs like the third side of a triangle.
void add_edge_functions(Basis& basis, bool version6) {
  constexpr EntityKind kinds[] = {EntityKind::cell, EntityKind::side, EntityKind::leg};
  const int edges = basis.Dim * (basis.Dim + 1) / 2;
  for (int slot = 1; slot < basis.Ord; ++slot) {
    for (int number = 1; number <= edges; ++number) {
      const int edge = basis.Dim == 1 ? 3 : number;
      const auto entry = LayoutEntry::make(kinds[basis.Dim - 1], number, slot, slot + 1);
      if (slot == 1 && !version6) {
        add_function(basis, entry, leg_midpoints[edge], leg_midpoints[edge]);
        continue;
      }
      const bool reversible = version6 ? basis.Dim == 3 : basis.Dim > 1;
      add_function(basis, entry, edge_third(edge, slot == 2),
                   edge_third(edge, (slot == 2) != reversible));
    }
  }
}

void add_functions(Basis& basis) {
  const BasisId id = basis.id();
  if (id >= BasisId::linerr) {
    const EntityKind kind = basis.Cellc ? EntityKind::cell : EntityKind::node;
    for (int k = 1; k <= basis.Ndof; ++k)
      basis.layout.push(LayoutEntry::make(kind, k, 1, std::min(basis.Ord, 3)));
    return;
  }
  for (int k = 1; k <= basis.Dim + 1; ++k)
    add_function(basis, LayoutEntry::make(EntityKind::node, k, 1, 1), vertex_points[k],
                 vertex_points[k]);
  add_edge_functions(basis, id >= BasisId::line4v6);
  if (basis.Dim == 2 && basis.Cellc)
    add_function(basis, LayoutEntry::make(EntityKind::cell, 1, 1, 3), triangle_centroid,
                 triangle_centroid);
  if (basis.Dim == 3 && basis.Sidec)
    for (int k = 1; k <= 4; ++k)
      add_function(basis, LayoutEntry::make(EntityKind::side, k, 1, 3), face_centroids[k],
                   face_centroids[k]);
}

std::array<Basis, kBasisCount> build_catalogue() {
  // selector, name, Dim, Ord, Nlin, Ndof, Nodec, Sidec, Legc, Cellc
  std::array<Basis, kBasisCount> catalogue{{
      {0, "no_basis"},
      {1, "line2", 1, 1, 1, 2, 1, 0, 0, 0},
      {2, "line3", 1, 2, 2, 3, 1, 0, 0, 1},
      {3, "line4", 1, 3, 3, 4, 1, 0, 0, 2},
      {4, "tri3", 2, 1, 1, 3, 1, 0, 0, 0},
      {5, "tri6", 2, 2, 4, 6, 1, 1, 0, 0},
      {6, "tri9", 2, 3, 9, 9, 1, 2, 0, 0},
      {7, "tri10", 2, 3, 9, 10, 1, 2, 0, 1},
      {8, "tet4", 3, 1, 1, 4, 1, 0, 0, 0},
      {9, "tet10", 3, 2, 8, 10, 1, 0, 1, 0},
      {10, "tet20", 3, 3, 23, 20, 1, 1, 2, 0},
      {11, "line4v6", 1, 3, 3, 4, 1, 0, 0, 2},
      {12, "tri9v6", 2, 3, 9, 9, 1, 2, 0, 0},
      {13, "tri10v6", 2, 3, 9, 10, 1, 2, 0, 1},
      {14, "tet20v6", 3, 3, 23, 20, 1, 1, 2, 0},
      {15, "linerr", 1, 2, 0, 1, 0, 0, 0, 1},
      {16, "trierr", 2, 3, 0, 1, 0, 0, 0, 1},
      {17, "teterr", 3, 4, 0, 1, 0, 0, 0, 1},
      {18, "linerr2", 1, 2, 0, 2, 1, 0, 0, 0},
      {19, "trierr3", 2, 3, 0, 3, 1, 0, 0, 0},
      {20, "teterr4", 3, 4, 0, 4, 1, 0, 0, 0},
  }};
  for (Basis& basis : catalogue)
    if (basis.Ndof > 0) add_functions(basis);
  return catalogue;
}

}  // namespace

const Basis& basis_record(int selector) {
  static const std::array<Basis, kBasisCount> catalogue = build_catalogue();
  return catalogue[selector >= 0 && selector < kBasisCount ? selector : 0];
}

const Basis& default_basis(int dimension, int order) {
  using enum BasisId;
  constexpr BasisId defaults[3][3] = {
      {line2, line3, line4}, {tri3, tri6, tri10}, {tet4, tet10, tet20}};
  const bool known = dimension >= 1 && dimension <= 3 && order >= 1 && order <= 3;
  return basis_record(known ? defaults[dimension - 1][order - 1] : no_basis);
}

const Basis& error_basis(int dimension) {
  using enum BasisId;
  constexpr BasisId bubbles[] = {linerr2, trierr3, teterr4};
  return basis_record(dimension >= 1 && dimension <= 3 ? bubbles[dimension - 1] : no_basis);
}

}  // namespace quorvex
