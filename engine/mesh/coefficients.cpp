// The numbering of a mesh's coefficients, and where each of them lives.
#include "baselib/runtime/trace.h"
#include "engine/mesh/comp_mesh.h"

namespace quorvex {
namespace {

int slots_of(const Basis& basis, EntityKind kind) {
  return kind == EntityKind::node   ? basis.Nodec
         : kind == EntityKind::side ? basis.Sidec
         : kind == EntityKind::leg  ? basis.Legc
                                    : basis.Cellc;
}

/// The layout entry of that slot of a cell's first entity of the kind.
LayoutEntry layout_entry(const Basis& basis, EntityKind kind, int slot) {
  for (LayoutEntry entry : basis.layout)
    if (entry.kind() == kind && entry.slot() == slot) return entry;
  return {};
}

int& table_entry(CompMesh& mesh, EntityKind kind, int id, int slot) {
  return kind == EntityKind::node   ? mesh.NODECOF[id]
         : kind == EntityKind::side ? mesh.SIDECOF[id][slot]
         : kind == EntityKind::leg  ? mesh.LEGCOF[id][slot]
                                    : mesh.CELLCOF[id][slot];
}

unsigned entity_mask(LayoutEntry entry) {
  return entry.kind() == EntityKind::node   ? EntityMask::node(entry.number())
         : entry.kind() == EntityKind::side ? EntityMask::side(entry.number())
         : entry.kind() == EntityKind::leg  ? EntityMask::leg(entry.number())
                                            : EntityMask::interior;
}

/// Coefficient n of every linked vector becomes its coefficient `source[n]`, or zero for 0.
void gather(const Vector<DVector*>& linked, const LVector& source) {
  DVector old;
  for (DVector* values : linked) {
    old = *values;
    values->resize(source.size());
    for (int n = 1; n <= source.size(); ++n)
      (*values)[n] = source[n] >= 1 && source[n] <= old.size() ? old[source[n]] : 0;
  }
}

}  // namespace

/// Calls `visit(coefficient, layout entry, entity)` for each table entry that the basis uses in a
/// live entity, and zeroes the others.
template <class Visit>
void CompMesh::for_each_coefficient(const Basis& of, Visit visit) {
  const auto sweep = [&](EntityKind kind, const Vector<MeshFlags>& flags) {
    const LayoutEntry entries[2] = {layout_entry(of, kind, 1), layout_entry(of, kind, 2)};
    for (int id = 1; id <= flags.size(); ++id)
      for (int slot = 1; slot <= (kind == EntityKind::node ? 1 : 2); ++slot) {
        int& coefficient = table_entry(*this, kind, id, slot);
        if (entries[slot - 1].code && flags[id] & NodeFlag::live)
          visit(coefficient, entries[slot - 1], id);
        else
          coefficient = 0;
      }
  };
  sweep(EntityKind::node, NODEFLAGS);
  sweep(EntityKind::side, SIDEFLAGS);
  sweep(EntityKind::leg, LEGFLAGS);
  sweep(EntityKind::cell, CELLFLAGS);
}

void CompMesh::add_coefficients(EntityKind kind, int id) {
  if (!numbered) return;
  for (int slot = 1; slot <= slots_of(*numbered, kind); ++slot) {
    COFID.push(id);
    table_entry(*this, kind, id, slot) = COFKIND.push(layout_entry(*numbered, kind, slot));
  }
  for (DVector* values : linked_values) resize_zeroed(coefficients(), *values);
}

void CompMesh::build_coefficients() {
  if (numbered != basis) {
    for (DVector* values : linked_values) values->clear();
    convert_coefficients();
  }
  for (DVector* values : linked_values) resize_zeroed(coefficients(), *values);
}

void CompMesh::convert_coefficients() {
  TraceScope trace{"CompMesh::convert_coefficients"};
  // The bases are hierarchical, so a slot of an entity has one function whatever the order.
  LVector source;
  resize_zeroed(0, COFKIND, COFID);
  for_each_coefficient(*basis, [&](int& coefficient, LayoutEntry entry, int id) {
    source.push(coefficient);
    COFID.push(id);
    coefficient = COFKIND.push(entry);
  });
  gather(linked_values, source);
  numbered = basis;
  if (order() < 3) return;
  supply_references();
  align_image_refs();
}

void CompMesh::adopt_numbering() {
  resize_zeroed(0, COFKIND, COFID);
  for_each_coefficient(*basis, [&](int coefficient, LayoutEntry entry, int id) {
    if (coefficient < 1) return;
    if (coefficient > coefficients()) resize_zeroed(coefficient, COFKIND, COFID);
    COFKIND[coefficient] = entry;
    COFID[coefficient] = id;
  });
  for (DVector* values : linked_values) resize_zeroed(coefficients(), *values);
  numbered = basis;
}

void CompMesh::mesh_compress() {
  TraceScope trace{"CompMesh::mesh_compress"};
  compress_unmapped();
  if (!numbered) return;
  LVector map(coefficients()), source;
  for_each_coefficient(*numbered, [&](int n, LayoutEntry, int) { map[n] = n > 0; });
  for (int n = 1; n <= map.size(); ++n) {
    if (!map[n]) continue;
    map[n] = source.push(n);
    COFKIND[map[n]] = COFKIND[n];
    COFID[map[n]] = COFID[n];
  }
  if (source.size() == coefficients()) return;
  resize_zeroed(source.size(), COFKIND, COFID);
  for_each_coefficient(*numbered, [&](int& n, LayoutEntry, int) { n = map[n]; });
  gather(linked_values, source);
}

int CompMesh::cell_coefficient(int cell, int slot) const {
  const LayoutEntry entry = basis->layout[slot];
  switch (entry.kind()) {
    case EntityKind::node: return NODECOF[NODIX[cell][entry.number()]];
    case EntityKind::side: return SIDECOF[SIDIX[cell][entry.number()]][entry.slot()];
    case EntityKind::leg: return LEGCOF[LEGIX[cell][entry.number()]][entry.slot()];
    default: return CELLCOF[cell][entry.slot()];
  }
}

bool CompMesh::edge_reversed(int cell, int k) const {
  const int reference = dimension == 2 && side_refs_valid  ? SREFNODE[SIDIX[cell][k]]
                        : dimension == 3 && leg_refs_valid ? LREFNODE[LEGIX[cell][k]]
                                                           : 0;
  return reference && reference != NODIX[cell][kEdgeCorners[k].first];
}

void CompMesh::load_cell_at(Element& element, int cell, const Vector<DPoint3>& positions,
                            const Vector<DPoint3>& bulges) const {
  CoreMesh::load_cell_at(element, cell, positions, bulges);
  for (int slot = 1; slot <= basis->Ndof; ++slot) element.COF[slot] = cell_coefficient(cell, slot);
  for (int k = 1; order() == 3 && k <= 3 * (dimension - 1); ++k)
    element.edge_factors[k] = edge_reversed(cell, k) ? -kEdgeFactor : kEdgeFactor;
}

int CompMesh::dof_slots(LVector& slots, unsigned mask, int order_limit) const {
  slots.clear();
  for (int slot = 1; slot <= basis->Ndof; ++slot)
    if (entity_mask(basis->layout[slot]) & mask && basis->layout[slot].level() <= order_limit)
      slots.push(slot);
  return slots.size();
}

LocalCoord CompMesh::dof_coords(int slot, int cell) const {
  const LayoutEntry entry = basis->layout[slot];
  const bool on_edge = entry.kind() == (dimension == 2 ? EntityKind::side : EntityKind::leg);
  return (on_edge && edge_reversed(cell, entry.number()) ? basis->alternate : basis->nodal)[slot];
}

void CompMesh::side_coefs(LVector& list, int cell, int k) const {
  dof_slots(list, side_entity_mask(k));
  for (int& entry : list) entry = cell_coefficient(cell, entry);
}

void CompMesh::leg_coefs(LVector& list, int cell, int k) const {
  dof_slots(list, leg_entity_mask(k));
  for (int& entry : list) entry = cell_coefficient(cell, entry);
}

void CompMesh::convert_to_power_basis(int material, DVector& values) const {
  TraceScope trace{"CompMesh::convert_to_power_basis"};
  if (order() < 2) return;
  // In layout order each function vanishes at the points of the earlier ones.
  const DVector sampled = values;
  Element element;
  BasisArray functions, local(basis->Ndof);
  for (int cell = 1; cell <= cells(); ++cell) {
    if (!cell_live(cell) || (material && CELLMAT[cell] != material)) continue;
    load_cell(element, cell);
    for (int slot = 1; slot <= basis->Ndof; ++slot) {
      LocalCoord at = dof_coords(slot, cell);
      at.edge_factors = element.edge_factors.data();
      basis_values(functions, *basis, at);
      double rest = sampled[element.COF[slot]];
      for (int earlier = 1; earlier < slot; ++earlier) rest -= local[earlier] * functions[earlier];
      values[element.COF[slot]] = local[slot] = rest / functions[slot];
    }
  }
}

}  // namespace quorvex
