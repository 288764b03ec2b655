// Validation of a mesh.
#include <optional>
#include <string>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/comp_mesh.h"

namespace quorvex {
namespace {

/// The first fault found. Once there is one, no further entity is looked at: a later test may
/// index through a reference that an earlier one found out of range.
class Faults {
 public:
  /// Notes the first of the entities 1 to `count` that is not sound.
  template <class Sound>
  void require(const char* kind, int count, Sound sound) {
    for (int n = 1; !first_ && n <= count; ++n)
      if (!sound(n)) first_ = format_text("Bad Mesh (%s %d)", kind, n);
  }
  bool found() const { return first_.has_value(); }
  std::optional<std::string> first() && { return std::move(first_); }

 private:
  std::optional<std::string> first_;
};

bool within(int n, int low, int high) { return n >= low && n <= high; }

template <class List>
bool all_within(const List& list, int low, int high) {
  return std::ranges::all_of(list, [=](int n) { return within(n, low, high); });
}

void check_ranges(const CoreMesh& mesh, Faults& faults) {
  const int cells = mesh.cells();
  faults.require("cell", cells, [&](int cell) {
    for (int k = 1; k <= mesh.corners() && mesh.cell_live(cell); ++k)
      if (mesh.NODIX[cell][k] < 1) return false;
    return all_within(mesh.NODIX[cell], 0, mesh.nodes()) &&
           all_within(mesh.NABOR[cell], -cells, cells) &&
           all_within(mesh.SIDIX[cell], 0, mesh.sides()) &&
           all_within(mesh.LEGIX[cell], 0, mesh.legs());
  });
  faults.require("node", mesh.nodes(),
                 [&](int node) { return all_within(mesh.NODECELLS[node], 1, cells); });
  faults.require("side", mesh.sides(), [&](int side) {
    return all_within(mesh.SIDECELLS[side], 0, cells) &&
           within(mesh.SREFNODE[side], 0, mesh.nodes()) &&
           within(mesh.sideimage[side], 0, mesh.sides());
  });
  faults.require("leg", mesh.legs(), [&](int leg) {
    return all_within(mesh.LEGCELLS[leg], 1, cells) && within(mesh.LREFNODE[leg], 0, mesh.nodes());
  });
}

bool link_is_sound(const CoreMesh& mesh, int cell, int k) {
  const int nabor = mesh.NABOR[cell][k], other = std::abs(nabor), side = mesh.SIDIX[cell][k];
  const int facing = mesh.facing_side(cell, k);
  if (nabor && (!mesh.cell_live(other) || !facing ||
                mesh.NABOR[other][facing] != (nabor > 0 ? cell : -cell)))
    return false;
  if (nabor > 0) {
    const Row<3> across = mesh.side_nodes(other, facing);
    for (int node : mesh.side_nodes(cell, k))
      if (node && !across.find(node)) return false;
  }
  if (!mesh.sides_valid) return true;
  if (!side || !mesh.side_live(side) || !mesh.SIDECELLS[side].find(cell)) return false;
  if (nabor > 0) return mesh.SIDIX[other][facing] == side && !mesh.sideimage[side];
  return !mesh.SIDECELLS[side][2] && (mesh.SBDID[side] > 0 || !mesh.domain) &&
         mesh.sideimage[side] == (nabor ? mesh.SIDIX[other][facing] : 0);
}

bool cell_is_sound(const CoreMesh& mesh, int cell) {
  for (int k = 1; k <= mesh.corners(); ++k) {
    const int node = mesh.NODIX[cell][k];
    if (mesh.node_position(cell, node) != k || !mesh.node_live(node) ||
        !mesh.NODECELLS[node].find(cell) || !link_is_sound(mesh, cell, k))
      return false;
  }
  // A leg stands once in its cell's list: named twice, it hides the leg it replaced.
  for (int k = 1; mesh.legs_valid && k <= static_cast<int>(mesh.LEGIX[cell].items.size()); ++k) {
    const int leg = mesh.LEGIX[cell][k];
    if (!leg || !mesh.leg_live(leg) || !mesh.LEGCELLS[leg].find(cell) ||
        mesh.LEGIX[cell].find(leg) != k)
      return false;
  }
  return mesh.moving || mesh.straight_measure(cell) > 0;
}

bool leg_is_sound(const CoreMesh& mesh, int leg) {
  const auto [a, b] = mesh.leg_end_nodes(leg);
  for (int cell : mesh.LEGCELLS[leg]) {
    const int k = mesh.leg_of_nodes(cell, a, b);
    if (!mesh.cell_live(cell) || !k || mesh.LEGIX[cell][k] != leg) return false;
  }
  return a && (!mesh.leg_refs_valid || mesh.LREFNODE[leg] == a || mesh.LREFNODE[leg] == b);
}

}  // namespace

void CoreMesh::check_mesh(std::string_view label, int mask) const {
  TraceScope trace{"CoreMesh::check_mesh"};
  if (const std::optional<std::string> fault = mesh_fault(mask))
    Exec_Error(format_text("%s: %s", std::string(label).c_str(), fault->c_str()));
}

std::optional<std::string> CoreMesh::mesh_fault(int mask) const {
  Faults faults;
  check_ranges(*this, faults);
  if (mask == kCheckRanges) return std::move(faults).first();
  faults.require("cell", cells(),
                 [this](int cell) { return !cell_live(cell) || cell_is_sound(*this, cell); });
  faults.require("node", nodes(), [this](int node) {
    if (!node_live(node)) return true;
    for (int cell : NODECELLS[node])
      if (!cell_live(cell) || !node_position(cell, node)) return false;
    return !NODECELLS[node].empty();
  });
  faults.require("side", sides_valid ? sides() : 0, [this](int side) {
    if (!side_live(side)) return true;
    for (int cell : SIDECELLS[side])
      if (cell && (!cell_live(cell) || !side_position(cell, side))) return false;
    return SIDECELLS[side][1] &&
           (!side_refs_valid || dimension != 2 || side_node_list(side).find(SREFNODE[side]));
  });
  faults.require("leg", legs_valid ? legs() : 0,
                 [this](int leg) { return !leg_live(leg) || leg_is_sound(*this, leg); });
  return std::move(faults).first();
}

std::optional<std::string> CompMesh::mesh_fault(int mask) const {
  if (std::optional<std::string> fault = CoreMesh::mesh_fault(mask)) return fault;
  Faults faults;
  const int count = coefficients();
  faults.require("node", nodes(), [&](int node) { return within(NODECOF[node], 0, count); });
  faults.require("side", sides(), [&](int side) { return all_within(SIDECOF[side], 0, count); });
  faults.require("leg", legs(), [&](int leg) { return all_within(LEGCOF[leg], 0, count); });
  faults.require("cell", cells(), [&](int cell) { return all_within(CELLCOF[cell], 0, count); });
  if (mask == kCheckRanges || faults.found()) return std::move(faults).first();
  faults.require("cell", cells(), [this](int cell) {
    if (!cell_live(cell)) return true;
    if (domain && (!within(CELLREG[cell], 1, domain->regions.size()) ||
                   CELLMAT[cell] != domain->regions[CELLREG[cell]].material))
      return false;
    for (int slot = 1; numbered == basis && slot <= basis->Ndof; ++slot) {
      const LayoutEntry entry = basis->layout[slot];
      const int k = entry.number(), coefficient = cell_coefficient(cell, slot);
      const int owner = entry.kind() == EntityKind::node   ? NODIX[cell][k]
                        : entry.kind() == EntityKind::side ? SIDIX[cell][k]
                        : entry.kind() == EntityKind::leg  ? LEGIX[cell][k]
                                                           : cell;
      if (!coefficient || COFKIND[coefficient].kind() != entry.kind() ||
          COFID[coefficient] != owner)
        return false;
    }
    return true;
  });
  return std::move(faults).first();
}

}  // namespace quorvex
