#include "engine/assembly/bc_tables.h"

#include "baselib/runtime/trace.h"

namespace quorvex {
namespace {

bool prescribes_along(BcKind kind) {
  using enum BcKind;
  return kind == value || kind == normal || kind == tangential || kind == velocity;
}

MeshFlags flag_of(BcKind kind) {
  if (kind == BcKind::value) return SideFlag::value;
  if (kind == BcKind::natural) return SideFlag::natural;
  if (kind == BcKind::jump) return SideFlag::jump;
  return prescribes_along(kind) ? SideFlag::other_value : 0;
}

void note(ConditionSites& sites, int entity, int variable, int record) {
  if (sites.empty() || sites.back().entity != entity) sites.push_back({entity, {}});
  sites.back().conditions.push_back({variable, record});
}

class Tabulator {
 public:
  Tabulator(BcTables& tables, PDEData& problem)
      : tables_(tables), problem_(problem), mesh_(problem.mesh), domain_(*problem.domain) {}

  void tabulate_side(int side);
  void tabulate_leg(int leg);
  void tabulate_joint(int node);
  void pair_periodic_ends();
  void flag_constraint_cells();
  void tabulate_rigid_coefs();
  void average_periodic_values();

 private:
  BcKind kind_of(int record) const {
    return record > 0 ? (*domain_.conditions)[record].kind : BcKind::none;
  }
  int sign_of(const BoundaryRecord& boundary) const {
    return boundary.map > 0 ? domain_.maps[boundary.map].sign : domain_.extrusion_sign;
  }
  bool exists_in_any(int variable, ListView<int> cells) const {
    return std::any_of(cells.begin(), cells.end(), [&](int cell) {
      return cell > 0 && exists_in(problem_, variable, mesh_.CELLREG[cell]);
    });
  }
  void flag_cells(int side, MeshFlags flags) {
    for (int cell : mesh_.SIDECELLS[side])
      if (cell > 0) mesh_.CELLFLAGS[cell] |= flags;
  }
  void prescribe(int variable, int record, ListView<int> coefficients);
  void pair_images(int side);

  BcTables& tables_;
  PDEData& problem_;
  CompMesh& mesh_;
  const domain& domain_;
  LVector coefficients_;
  FromToPairs images_;
};

void Tabulator::prescribe(int variable, int record, ListView<int> coefficients) {
  const BcKind kind = kind_of(record);
  const bool listed =
      !tables_.vbc_of_dof.empty() && (kind == BcKind::value || !prescribes_along(kind));
  for (int coefficient : coefficients) {
    tables_.valued[variable].set(coefficient);
    if (listed) tables_.vbc_of_dof[variable][coefficient] = record;
  }
}

void Tabulator::tabulate_side(int side) {
  const int id = mesh_.SBDID[side], cell = mesh_.SIDECELLS[side][1];
  flag_cells(side, CellFlag::boundary);
  if (mesh_.sideimage[side] > side) pair_images(side);
  for (int variable = 1; variable <= problem_.nvars; ++variable) {
    const int record = domain_.bdry_bc(id, variable);
    if (record < 1 || !exists_in_any(variable, mesh_.SIDECELLS[side])) continue;
    const BcKind kind = kind_of(record);
    mesh_.SIDEFLAGS[side] |= flag_of(kind);
    flag_cells(side, CellFlag::condition | (kind == BcKind::jump ? CellFlag::jump : 0));
    note(prescribes_along(kind) ? tables_.vbc_sides : tables_.nbc_sides, side, variable, record);
    if (!prescribes_along(kind)) continue;
    mesh_.side_coefs(coefficients_, cell, mesh_.side_position(cell, side));
    prescribe(variable, record, coefficients_);
  }
}

void Tabulator::pair_images(int side) {
  const int image = mesh_.sideimage[side];
  const BoundaryRecord& own = domain_.boundary_record(mesh_.SBDID[side]);
  const BoundaryRecord& other = domain_.boundary_record(mesh_.SBDID[image]);
  const bool is_periodic = own.periodic || other.periodic;
  for (int each : {side, image})
    mesh_.SIDEFLAGS[each] |= is_periodic ? SideFlag::periodic : SideFlag::jump;
  mesh_.find_images(images_, side, image);
  if (is_periodic) {
    const int sign = sign_of(own.periodic ? own : other);
    for (const FromTo& pair : images_) tables_.periodic_pairs.add(pair.from, pair.to, sign);
    return;
  }
  for (int variable = 1; variable <= problem_.nvars; ++variable) {
    if (kind_of(domain_.bdry_bc(mesh_.SBDID[side], variable)) == BcKind::jump) continue;
    for (const FromTo& pair : images_) tables_.noncontact_pairs[variable].add(pair.from, pair.to);
  }
}

void Tabulator::tabulate_leg(int leg) {
  const int id = mesh_.LBDID[leg], cell = mesh_.LEGCELLS[leg][1];
  const LVector& faces = domain_.edges[id].faces;
  for (int variable = 1; variable <= problem_.nvars; ++variable) {
    const int record = domain_.edge_bc(id, variable);
    const auto carries = [&](int face) { return domain_.face_bc(face, variable) == record; };
    if (record < 1 || std::any_of(faces.begin(), faces.end(), carries)) continue;
    const BcKind kind = kind_of(record);
    mesh_.LEGFLAGS[leg] |= flag_of(kind);
    note(prescribes_along(kind) ? tables_.vbc_legs : tables_.nbc_legs, leg, variable, record);
    if (!prescribes_along(kind)) continue;
    mesh_.leg_coefs(coefficients_, cell, mesh_.LEGIX[cell].find(leg));
    prescribe(variable, record, coefficients_);
  }
}

void Tabulator::tabulate_joint(int node) {
  for (int variable = 1; variable <= problem_.nvars; ++variable) {
    const int record = domain_.joint_bc(mesh_.NBDID[node], variable);
    const BcKind kind = kind_of(record);
    if (kind == BcKind::point_value || kind == BcKind::point_velocity)
      prescribe(variable, record, std::array{mesh_.NODECOF[node]});
    else if (kind == BcKind::jump)
      mesh_.NODEFLAGS[node] |= NodeFlag::point_contact;
    else if (kind != BcKind::point_load)
      continue;
    note(tables_.pbc_nodes, node, variable, record);
  }
}

/// In one dimension the periodic ends are joints, which no side image links.
void Tabulator::pair_periodic_ends() {
  LVector node_of(domain_.joints.size());
  for (int node = 1; node <= mesh_.nodes(); ++node)
    if (mesh_.node_live(node) && mesh_.NODEKIND[node] == NodeKind::joint)
      node_of[mesh_.NBDID[node]] = node;
  for (int number = 1; number <= node_of.size(); ++number) {
    const Joint& joint = domain_.joints[number];
    if (joint.periodic && node_of[number] && node_of[joint.image])
      tables_.periodic_pairs.add(mesh_.NODECOF[node_of[number]],
                                 mesh_.NODECOF[node_of[joint.image]], sign_of(joint));
  }
}

void Tabulator::flag_constraint_cells() {
  for (int number : problem_.constraint_eqs) {
    const EquationRecord& constraint = problem_.formulas.equations[number];
    for (int cell = 1; cell <= mesh_.cells(); ++cell) {
      if (!mesh_.cell_live(cell)) continue;
      const int region = mesh_.CELLREG[cell];
      bool contributes = constraint.volume_regions.get(region);
      for (int k = 1; k <= mesh_.corners() && constraint.surface_regions.get(region); ++k) {
        const int id = mesh_.cell_side_bdid(cell, k);
        contributes |= id > 0 && (constraint.faces.get(id) || constraint.edges.get(id));
      }
      if (contributes) mesh_.CELLFLAGS[cell] |= CellFlag::constraint;
    }
  }
}

void Tabulator::tabulate_rigid_coefs() {
  for (int coefficient = 1; coefficient <= mesh_.coefficients(); ++coefficient) {
    const LayoutEntry entry = mesh_.COFKIND[coefficient];
    const int id = mesh_.COFID[coefficient];
    const bool bends =
        (entry.kind() == EntityKind::leg && (mesh_.LEGFLAGS[id] & LegFlag::curved)) ||
        (entry.kind() == EntityKind::side && mesh_.dimension == 2 &&
         (mesh_.SIDEFLAGS[id] & SideFlag::curved));
    if (entry.level() == 3 || (entry.level() == 2 && !bends)) tables_.rigid_coefs.push(coefficient);
  }
}

void Tabulator::average_periodic_values() {
  const FromToPairs& pairs = tables_.periodic_pairs;
  LVector members(mesh_.coefficients());
  for (const FromTo& pair : pairs) ++members[pair.from];
  for (DVector& values : problem_.solution().values) {
    if (values.size() < mesh_.coefficients()) continue;
    // Summing the differences leaves values that agree already exactly as they are.
    DVector shift(values.size());
    for (const auto& [root, member, sign] : pairs)
      shift[root] += (sign * values[member] - values[root]) / (members[root] + 1);
    values.add(shift);
    for (int root : tables_.antiperiodic_zeros) values[root] = 0;
    for (const auto& [root, member, sign] : pairs) values[member] = sign * values[root];
  }
}

}  // namespace

void residual::tabulate_bcs(BcTables& tables, PDEData& problem, bool with_dof_table) {
  TraceScope trace{"residual::tabulate_bcs"};
  CompMesh& mesh = problem.mesh;
  mesh.align_image_refs();
  tables = {};
  tables.valued.resize(problem.nvars);
  for (BitVector& bits : tables.valued) bits.resize(mesh.coefficients());
  tables.noncontact_pairs.resize(problem.nvars);
  if (with_dof_table) tables.vbc_of_dof.resize_all(problem.nvars, mesh.coefficients());

  constexpr MeshFlags kConditionFlags = SideFlag::value | SideFlag::natural |
                                        SideFlag::other_value | SideFlag::jump | SideFlag::periodic;
  for (MeshFlags& flags : mesh.SIDEFLAGS) flags &= ~kConditionFlags;
  for (MeshFlags& flags : mesh.NODEFLAGS) flags &= ~NodeFlag::point_contact;

  Tabulator tabulator{tables, problem};
  for (int side = 1; side <= mesh.sides(); ++side)
    if (mesh.side_live(side) && mesh.SBDID[side] > 0) tabulator.tabulate_side(side);
  for (int leg = 1; mesh.legs_valid && leg <= mesh.legs(); ++leg)
    if (mesh.leg_live(leg) && mesh.LEGKIND[leg] == NodeKind::edge && mesh.LBDID[leg] > 0)
      tabulator.tabulate_leg(leg);
  for (int node = 1; node <= mesh.nodes(); ++node)
    if (mesh.node_live(node) && mesh.NODEKIND[node] == NodeKind::joint)
      tabulator.tabulate_joint(node);
  tabulator.flag_constraint_cells();

  if (mesh.dimension == 1) tabulator.pair_periodic_ends();
  if (!tables.periodic_pairs.empty()) {
    tables.antiperiodic_zeros = tables.periodic_pairs.reduce();
    tabulator.average_periodic_values();
  }
  if (problem.controls.moving) tabulator.tabulate_rigid_coefs();
}

}  // namespace quorvex
