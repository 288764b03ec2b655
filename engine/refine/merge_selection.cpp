// Coarsening undoes an earlier bisection, and only when every cell that it made is quiet enough.
#include <algorithm>
#include <vector>

#include "baselib/runtime/errors.h"
#include "engine/mesh/core_refine.h"
#include "engine/refine/comp_refine.h"

namespace quorvex::CompRefine {
namespace {

/// The latest split record of a cell: the part of the split it is (high half) and the corner of
/// the node that the split made (low half).
int top_record(const CompMesh& mesh, int cell) {
  return mesh.SPLITNODE[cell].empty() ? 0 : mesh.SPLITNODE[cell].back();
}
int split_corner(int record) { return record & 15; }
int part_of(int record) { return record >> 4; }

/// Whether an attempt at the cell may begin at all.
bool may_attempt(const CompMesh& mesh, int cell) {
  return mesh.cell_live(cell) && !(mesh.CELLFLAGS[cell] & CellFlag::split) &&
         !mesh.SPLITNODE[cell].empty();
}

/// Every cell around the node is live, quiet, and was made by the split that made the node.
bool quiet_fan(const CompMesh& mesh, int node, double threshold) {
  for (int cell : mesh.NODECELLS[node]) {
    const int record = top_record(mesh, cell);
    if (!mesh.cell_live(cell) || mesh.MEASURE[cell] > threshold || record == 0 ||
        mesh.NODIX[cell][split_corner(record)] != node)
      return false;
  }
  return true;
}

bool mergeable1(const CompMesh& mesh, int node, double threshold) {
  return mesh.NODECELLS[node].size() == 2 && quiet_fan(mesh, node, threshold);
}

bool mergeable2(const CompMesh& mesh, int node, double threshold) {
  const int count = mesh.NODECELLS[node].size();
  return (count == 2 || count == 4) && quiet_fan(mesh, node, threshold);
}

/// Orders the cells around a node from the one that is first of its split.
bool order_from_first_part(CompMesh& mesh, int node) {
  mesh.order_nodecells(node);
  for (int turn = 0; turn < mesh.NODECELLS[node].size(); ++turn) {
    if (part_of(top_record(mesh, mesh.NODECELLS[node][1])) == 1) return true;
    mesh.rotate_nodecells(node);
  }
  return false;
}

/// The side of a triangle opposite corner row(k)[at].
int side_after(int k, int at) { return CoreRefine2d::rotation(k)[at]; }

/// The tetrahedra around the half leg (c, b), each with the cell that the bisection cut from it
/// across its face opposite c, all quiet and from one bisection.
bool mergeable3(CompMesh& mesh, int c, int b, LegRing& ring, int& result, double threshold) {
  result = CoreRefine3d::leg_ring(mesh, ring, c, b);
  int far = 0;
  for (int i = 1; i <= ring.cells.size(); ++i) {
    const int h = ring.cells[i];
    if (h == 0) {
      ring.partners.push(0);
      continue;
    }
    const int record = top_record(mesh, h);
    if (!mesh.cell_live(h) || mesh.MEASURE[h] > threshold || record == 0 ||
        mesh.NODIX[h][part_of(record)] != c || mesh.NODIX[h][split_corner(record)] != b)
      return false;
    const int partner = mesh.NABOR[h][part_of(record)];
    const int partner_record = partner > 0 ? top_record(mesh, partner) : 0;
    if (partner_record == 0 || !mesh.cell_live(partner) || mesh.MEASURE[partner] > threshold ||
        mesh.NODIX[partner][split_corner(partner_record)] != b)
      return false;
    const int end = mesh.NODIX[partner][part_of(partner_record)];
    if (far && end != far) return false;
    far = end;
    ring.partners.push(partner);
  }
  return true;
}

/// The pairs of a ring with its partners, the list whose first cell is older surviving. False when
/// the records do not describe one bisection, so that nothing is merged then.
bool ring_pairs(const CompMesh& mesh, const LegRing& ring, LVector& kept, LVector& removed) {
  LVector cells, partners;
  for (int i = 1; i <= ring.cells.size(); ++i)
    if (ring.cells[i] > 0) {
      cells.push(ring.cells[i]);
      partners.push(ring.partners[i]);
    }
  if (cells.empty()) return false;
  const bool ring_survives = cells[1] <= partners[1];
  kept = ring_survives ? cells : partners;
  removed = ring_survives ? partners : cells;
  for (int i = 1; i <= kept.size(); ++i) {
    const int at = part_of(top_record(mesh, kept[i]));
    if (top_record(mesh, removed[i]) != CompMesh::kCutHalfRecord || at < 1 || at > 4 ||
        mesh.NABOR[kept[i]][at] != removed[i])
      return false;
  }
  return true;
}

/// Holds one level of the split nest for a scope.
struct NestLevel {
  explicit NestLevel(CompMesh& of) : mesh(of) { CoreRefine3d::enter_split_nest(mesh); }
  NestLevel(const NestLevel&) = delete;
  NestLevel& operator=(const NestLevel&) = delete;
  ~NestLevel() { CoreRefine3d::leave_split_nest(mesh); }
  LegRing& ring() { return mesh.split_nest[mesh.split_depth]; }
  CompMesh& mesh;
};

}  // namespace

int try_merge1(CompMesh& mesh, int cell, double threshold) {
  if (!may_attempt(mesh, cell)) return 0;
  const int node = mesh.NODIX[cell][split_corner(top_record(mesh, cell))];
  if (!mergeable1(mesh, node, threshold)) return 0;
  CoreRefine::merge_cell1(mesh, node);
  return 1;
}

int try_merge2(CompMesh& mesh, int cell, double threshold) {
  if (!may_attempt(mesh, cell)) return 0;
  const int node = mesh.NODIX[cell][split_corner(top_record(mesh, cell))];
  if (!mergeable2(mesh, node, threshold) || !order_from_first_part(mesh, node)) return 0;
  const LVector& fan = mesh.NODECELLS[node];
  if (fan.size() == 4) {
    CoreRefine2d::merge_quad2(mesh, node);
    return 2;
  }
  if (!mesh.images_on) {
    CoreRefine2d::merge_pair2(mesh, node);
    return 1;
  }

  // P is the part that kept the parent's number; the halves of the split side lie opposite the
  // corners that follow the node in P and precede it in Q.
  const bool second_is_p = part_of(top_record(mesh, fan[2])) == 2;
  const int p = second_is_p ? fan[2] : fan[1], q = second_is_p ? fan[1] : fan[2];
  const int p_side = side_after(mesh.node_position(p, node), 2);
  const int q_side = side_after(mesh.node_position(q, node), 3);
  const int image_p = -mesh.NABOR[p][p_side], image_q = -mesh.NABOR[q][q_side];
  int image_node = 0, d = 0, e = 0;
  if (image_p > 0 && image_q > 0) {
    d = mesh.nabor_position(image_p, -p);
    e = mesh.nabor_position(image_q, -q);
    if (d == 0 || e == 0) Exec_Error("Garbled Periodic Images");
    image_node = mesh.NODIX[image_p][side_after(d, 2)];
    if (image_node != mesh.NODIX[image_q][side_after(e, 3)]) Exec_Error("Garbled Periodic Images");
    if (image_node >= 1 && !mergeable2(mesh, image_node, threshold)) return 0;
    if (image_node >= 1 &&
        (mesh.NODECELLS[image_node].size() != 2 || !order_from_first_part(mesh, image_node)))
      return 0;
  } else if (image_p != 0 || image_q != 0) {
    Exec_Error("Interior boundary split");
  }

  CoreRefine2d::merge_pair2(mesh, node);
  if (image_node < 1) return 1;
  CoreRefine2d::merge_pair2(mesh, image_node);
  const auto [s, s_side] = mesh.cell_live(q) ? std::pair{q, q_side} : std::pair{p, p_side};
  const auto [t, t_side] = mesh.cell_live(image_q) ? std::pair{image_q, e} : std::pair{image_p, d};
  mesh.NABOR[s][s_side] = -t;
  mesh.NABOR[t][t_side] = -s;
  if (mesh.sides_valid) {
    mesh.sideimage[mesh.SIDIX[s][s_side]] = mesh.SIDIX[t][t_side];
    mesh.sideimage[mesh.SIDIX[t][t_side]] = mesh.SIDIX[s][s_side];
  }
  return 2;
}

int try_merge3(CompMesh& mesh, int cell, double threshold) {
  if (!may_attempt(mesh, cell)) return 0;
  NestLevel level{mesh};
  const int record = top_record(mesh, cell);
  // The half legs (kept end, split node) of the bisection and, across periodic faces, of its
  // images: all of them merge, or none.
  struct Member {
    int c, b;
    LegRing ring;
  };
  std::vector<Member> orbit{
      {mesh.NODIX[cell][part_of(record)], mesh.NODIX[cell][split_corner(record)], {}}};
  const auto in_orbit = [&](int c, int b) {
    return std::ranges::any_of(orbit, [&](const Member& m) { return m.c == c && m.b == b; });
  };
  for (std::size_t i = 0; i < orbit.size(); ++i) {
    const int c = orbit[i].c, b = orbit[i].b;
    LegRing& ring = level.ring();
    int result = 0;
    if (!mergeable3(mesh, c, b, ring, result, threshold) || ring.cells.empty()) return 0;
    orbit[i].ring = ring;
    if (!mesh.images_on || result != 0) continue;
    const int n = ring.cells.size();
    for (auto [at, face] : {std::pair{1, ring.prior_at[1]}, {n, ring.next_at[n]}}) {
      const int image = mesh.NABOR[ring.cells[at]][face];
      if (image >= 0) continue;
      int image_c = 0, image_b = 0;
      if (mesh.MEASURE[-image] > threshold ||
          !mesh.image_face_nodes3(c, b, image_c, image_b, ring.cells[at], face) || !image_c ||
          !image_b)
        return 0;
      if (!in_orbit(image_c, image_b)) orbit.push_back({image_c, image_b, {}});
    }
  }
  std::vector<std::pair<LVector, LVector>> pairs(orbit.size());
  for (std::size_t i = 0; i < orbit.size(); ++i)
    if (!ring_pairs(mesh, orbit[i].ring, pairs[i].first, pairs[i].second)) return 0;
  int merges = 0;
  for (const auto& [kept, removed] : pairs)
    merges += CoreRefine3d::merge_pairs3(mesh, kept, removed);
  return merges;
}

}  // namespace quorvex::CompRefine
