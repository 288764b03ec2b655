// Neighbour links, and the numbering of sides and legs.
#include <numbers>

#include "baselib/runtime/trace.h"
#include "engine/mesh/core_mesh.h"

namespace quorvex {
namespace {

constexpr int kInterruptEvery = 4096;

/// The angle through which triangle (a, b, apex) must turn about a-b, towards its normal, to reach
/// the point. A triangle that lies on it is its back, a full turn away.
double dihedral_angle(const DPoint3& a, const DPoint3& b, const DPoint3& apex,
                      const DPoint3& point) {
  const DPoint3 normal = cross(b - a, apex - a), inward = cross(normal, b - a) / norm(b - a);
  const double angle = std::atan2(dot(point - a, normal), dot(point - a, inward));
  return angle > 1e-9 ? angle : angle + 2 * std::numbers::pi;
}

}  // namespace

int CoreMesh::find_nabor(int cell, int k, bool opposed_only) const {
  const Row<3> ends = side_nodes(cell, k);
  int found = 0, unopposed = 0;
  const auto angle_to = [&](int other) {
    return dihedral_angle(POS[ends[1]], POS[ends[2]], corner(cell, k),
                          corner(other, side_of_nodes(other, ends[1], ends[2])));
  };
  for (int other : NODECELLS[ends[1]]) {
    if (other == cell || (ends[2] && !node_position(other, ends[2])) ||
        (ends[3] && !node_position(other, ends[3])) || !cell_live(other))
      continue;
    if (dimension != 2) return other;
    if (!side_of_edge(other, ends[2], ends[1]))
      unopposed = other;
    else if (!found || angle_to(other) < angle_to(found))
      found = other;
  }
  return found || opposed_only ? found : unopposed;
}

void CoreMesh::resolve_nabors() {
  TraceScope trace{"CoreMesh::resolve_nabors"};
  for (int cell = 1; cell <= cells(); ++cell) {
    if (cell % kInterruptEvery == 0) test_interrupt();
    for (int k = 1; k <= corners() && cell_live(cell); ++k)
      if (NABOR[cell][k] >= 0) NABOR[cell][k] = find_nabor(cell, k, false);
  }
}

void CoreMesh::naborize_around(int node) {
  for (int cell : NODECELLS[node])
    for (int k = 1; k <= corners() && cell_live(cell); ++k) {
      if (NABOR[cell][k] < 0) continue;
      const int nabor = NABOR[cell][k] = find_nabor(cell, k, true);
      if (!nabor || NODIX[cell][k] != node) continue;
      // The cell beyond the far side is not in this node's list, so link it back from here.
      const Row<3> ends = side_nodes(cell, k);
      for (int j = 1; j <= corners(); ++j)
        if (!ends.find(NODIX[nabor][j])) NABOR[nabor][j] = cell;
    }
}

void CoreMesh::Infer_Sbdid(int side, int cell, int k) {
  const Row<3> ends = side_nodes(cell, k);
  const int nabor = NABOR[cell][k];
  int id = 0;
  if (dimension == 1) {
    if (NODEKIND[ends[1]] == NodeKind::joint) id = NBDID[ends[1]];
  } else if (dimension == 2) {
    if (NODEKIND[ends[1]] && NODEKIND[ends[2]]) id = shared_bdid2(ends[1], ends[2]);
  } else {
    id = FACETAGS[cell][k];
    // Where three cells share a face, a neighbour may link back to another of them instead.
    const int facing = nabor > 0 ? facing_side(cell, k) : 0;
    if (!id && facing) id = FACETAGS[nabor][facing];
    if (!id && !face_tags_on && (nabor <= 0 || CELLREG[nabor] != CELLREG[cell]))
      id = shared_bdid3(ends[1], ends[2], ends[3]);
  }
  SBDID[side] = id;
  SIDEKIND[side] = id > 0 ? dimension : 0;
}

void CoreMesh::build_side_lists(bool references) {
  TraceScope trace{"CoreMesh::build_side_lists"};
  sides_valid = side_refs_valid = false;
  for (int side = 1; side <= sides(); ++side) kill_side(side);
  resize_sides(0);
  // Two cells at most share a side.
  reserve(0, 0, (live_cells() * corners() + 1) / 2);
  SIDIX.fill({});
  for (MeshFlags& flags : CELLFLAGS) flags &= ~CellFlag::boundary;
  for (int cell = 1; cell <= cells(); ++cell) {
    if (cell % kInterruptEvery == 0) test_interrupt();
    for (int k = 1; k <= corners() && cell_live(cell); ++k) {
      if (SIDIX[cell][k]) continue;
      const int nabor = NABOR[cell][k], facing = facing_side(cell, k);
      const int side = SIDIX[cell][k] = new_side(cell, nabor > 0 && facing ? nabor : 0);
      if (facing && nabor > 0) SIDIX[nabor][facing] = side;
      if (const int image = facing && nabor < 0 ? SIDIX[-nabor][facing] : 0) {
        sideimage[side] = image;
        sideimage[image] = side;
      }
      Infer_Sbdid(side, cell, k);
      for (int owner : SIDECELLS[side])
        if (owner && SBDID[side] > 0) CELLFLAGS[owner] |= CellFlag::boundary;
    }
  }
  sides_valid = true;
  if (references && dimension == 2) supply_references();
}

void CoreMesh::build_leg_lists(bool references) {
  TraceScope trace{"CoreMesh::build_leg_lists"};
  if (dimension != 3) return;
  legs_valid = leg_refs_valid = false;
  for (int leg = 1; leg <= legs(); ++leg) kill_leg(leg);
  resize_legs(0);
  // Tetrahedra that fill a ball have more legs than cells.
  reserve(0, 0, 0, live_cells());
  LEGIX.fill({});
  for (int cell = 1; cell <= cells(); ++cell) {
    if (cell % kInterruptEvery == 0) test_interrupt();
    for (int k = 1; k <= 6 && cell_live(cell); ++k) {
      if (LEGIX[cell][k]) continue;
      const auto [a, b] = leg_nodes3(cell, k);
      const int leg = new_leg();
      for (int other : NODECELLS[a]) {
        const int position = cell_live(other) ? leg_of_nodes(other, a, b) : 0;
        if (!position) continue;
        LEGIX[other][position] = leg;
        LEGCELLS[leg].push(other);
        for (int j = 1; j <= 4 && !LBDID[leg]; ++j)
          if (NODIX[other][j] != a && NODIX[other][j] != b) LBDID[leg] = cell_side_bdid(other, j);
      }
      if (LBDID[leg]) LEGKIND[leg] = NodeKind::face;
      if (const int on_edge = NODEKIND[a] && NODEKIND[b] ? shared_bdid2(a, b) : 0) {
        LEGKIND[leg] = NodeKind::edge;
        LBDID[leg] = on_edge;
      }
    }
  }
  legs_valid = true;
  if (references) supply_references();
}

void CoreMesh::supply_references() {
  const auto supply = [](LVector& references, bool& valid, auto ends_of) {
    for (int n = 1; n <= references.size(); ++n) {
      const auto [a, b] = ends_of(n);
      if (!valid || (references[n] != a && references[n] != b)) references[n] = std::min(a, b);
    }
    valid = true;
  };
  if (dimension == 2 && sides_valid)
    supply(SREFNODE, side_refs_valid, [this](int side) { return side_end_nodes(side); });
  if (dimension == 3 && legs_valid)
    supply(LREFNODE, leg_refs_valid, [this](int leg) { return leg_end_nodes(leg); });
}

void CoreMesh2d::flip_diagonal(CoreMesh& mesh, int cell, int k, int nabor, int nabor_k) {
  const int diagonal = mesh.SIDIX[cell][k];
  struct Half {
    int cell, k, apex, outer_nabor, outer_side;
  };
  const auto half = [&mesh](int c, int at) {
    return Half{c, at, mesh.NODIX[c][at], mesh.NABOR[c][prior_corner(at)],
                mesh.SIDIX[c][prior_corner(at)]};
  };
  const Half halves[2] = {half(cell, k), half(nabor, nabor_k)};
  for (int i = 0; i < 2; ++i) {
    // Each cell trades one corner for the other's apex and takes over one of its outer sides.
    const Half &own = halves[i], &other = halves[1 - i];
    int& traded = mesh.NODIX[own.cell][next_corner(own.k)];
    mesh.remove_nodecell(traded, own.cell);
    traded = other.apex;
    mesh.new_nodecell(other.apex, own.cell);
    mesh.patch_nabor(other.outer_nabor, other.cell, own.cell);
    if (other.outer_side) mesh.replace_sidecell(other.outer_side, other.cell, own.cell);
    mesh.NABOR[own.cell][own.k] = other.outer_nabor;
    mesh.SIDIX[own.cell][own.k] = other.outer_side;
    mesh.NABOR[own.cell][prior_corner(own.k)] = other.cell;
    mesh.SIDIX[own.cell][prior_corner(own.k)] = diagonal;
  }
  if (diagonal) {
    mesh.SREFNODE[diagonal] = halves[0].apex;
    mesh.refresh_cell_flags(cell);
    mesh.refresh_cell_flags(nabor);
  }
  ++mesh.revision;
}

}  // namespace quorvex
