// Bisection of tetrahedra along a leg: every tetrahedron around the leg is cut at its midpoint at
// once, so the mesh conforms after every step.
#include "baselib/runtime/errors.h"
#include "engine/mesh/comp_mesh.h"
#include "engine/mesh/core_refine.h"

namespace quorvex {

int CoreMesh::longest3(int cell, int n1, int n2) const {
  double length[7], best = 0;
  int result = 1;
  for (int l = 1; l <= 6; ++l) {
    const auto [a, b] = leg_nodes3(cell, l);
    length[l] = norm(POS[a] - POS[b]);
    const int leg = legs_valid ? LEGIX[cell][l] : 0;
    if (leg && LEGFLAGS[leg] & LegFlag::curved) length[l] += norm(BULGE[leg]);
    if (length[l] > best) {
      best = length[l];
      result = l;
    }
  }
  for (int l = 1; l <= 6 && n1 > 0; ++l) {
    const auto [a, b] = leg_nodes3(cell, l);
    if (((a == n1 && b == n2) || (a == n2 && b == n1)) && length[l] > 0.8 * best) result = l;
  }
  return result;
}

namespace CoreRefine3d {
namespace {

/// Holds one level of the split nest for a scope.
class NestLevel {
 public:
  explicit NestLevel(CoreMesh& mesh) : mesh_(mesh) { enter_split_nest(mesh); }
  NestLevel(const NestLevel&) = delete;
  NestLevel& operator=(const NestLevel&) = delete;
  ~NestLevel() { leave_split_nest(mesh_); }
  LegRing& ring() { return mesh_.split_nest[mesh_.split_depth]; }

 private:
  CoreMesh& mesh_;
};

/// The row of a ring cell that puts n1 first and n2 second.
Row<4> orient(const CoreMesh& mesh, int cell, int leg, int n1, int n2) {
  const auto [t1, t2] = kEdgeCorners[leg];
  for (const Row<4>& row : {pair_row(t1, t2), pair_row(t2, t1)})
    if (mesh.NODIX[cell][row[1]] == n1 && mesh.NODIX[cell][row[2]] == n2) return row;
  Exec_Error("SPLIT_CELL3 ROTATION ERROR");
}

/// The half (m, n2, X) of a ring face (n1, n2, X), with the leg (m, X), shared by the cells on
/// both sides of the face.
struct HalfFace {
  int face = 0, leg = 0;
};

}  // namespace

Row<4> pair_row(int i, int j) {
  // Each row is an even permutation of 1 2 3 4 that starts with i, j.
  static constexpr int kRows[5][5][2] = {
      {},
      {{}, {}, {3, 4}, {4, 2}, {2, 3}},
      {{}, {4, 3}, {}, {1, 4}, {3, 1}},
      {{}, {2, 4}, {4, 1}, {}, {1, 2}},
      {{}, {3, 2}, {1, 3}, {2, 1}, {}},
  };
  return {{i, j, kRows[i][j][0], kRows[i][j][1]}};
}

Row<6> leg_row(const Row<4>& row) {
  Row<6> legs;
  for (int l = 1; l <= 6; ++l)
    legs[l] = kLegOfCorners[row[kEdgeCorners[l].first]][row[kEdgeCorners[l].second]];
  return legs;
}

void enter_split_nest(CoreMesh& mesh) {
  if (mesh.split_depth >= CoreMesh::kSplitNestLimit) Exec_Error("SplitNest Overflow");
  ++mesh.split_depth;
}

void leave_split_nest(CoreMesh& mesh) {
  if (mesh.split_depth > 0) --mesh.split_depth;
}

int leg_ring(CoreMesh& mesh, LegRing& ring, int n1, int n2) {
  LVector shared;
  const int count = mesh.shared_cells(shared, n1, n2);
  ring.clear();
  if (count == 0) return -1;
  LVector next(count), prior(count), legs(count), next_at(count), prior_at(count);
  for (int i = 1; i <= count; ++i) {
    const int cell = shared[i], p1 = mesh.node_position(cell, n1),
              p2 = mesh.node_position(cell, n2);
    if (!p1 || !p2) return -1;
    const Row<4> row = pair_row(p1, p2);
    legs[i] = kLegOfCorners[p1][p2];
    next_at[i] = row[4];
    prior_at[i] = row[3];
    next[i] = mesh.NABOR[cell][row[4]] > 0 ? shared.find(mesh.NABOR[cell][row[4]]) : 0;
    prior[i] = mesh.NABOR[cell][row[3]] > 0 ? shared.find(mesh.NABOR[cell][row[3]]) : 0;
  }
  // Every chain is walked from its start; what is left over are closed rings.
  std::vector<char> placed(count + 1, false);
  const auto walk = [&](int i) {
    if (!ring.cells.empty()) ring.push(0, 0, 0, 0);
    for (; i && !placed[i]; i = next[i]) {
      placed[i] = true;
      ring.push(shared[i], legs[i], next_at[i], prior_at[i]);
    }
  };
  int chains = 0;
  for (int i = 1; i <= count; ++i)
    if (prior[i] == 0) {
      ++chains;
      walk(i);
    }
  for (int i = 1; i <= count; ++i)
    if (!placed[i]) walk(i);
  return 1 - chains;
}

int subdivide3(CoreMesh& mesh, int a, bool link_images) {
  NestLevel level{mesh};
  LegRing& ring = level.ring();
  int n1 = 0, n2 = 0;
  for (bool again = true; again;) {
    again = false;
    std::tie(n1, n2) = mesh.leg_nodes3(a, mesh.longest3(a, 0, 0));
    if (leg_ring(mesh, ring, n1, n2) < -1) return 0;
    // Cells whose own longest leg is another one are cut there first, so that shapes keep.
    for (int i = 1; mesh.split_depth < mesh.split_nest_refine && i <= ring.cells.size(); ++i) {
      const int h = ring.cells[i];
      if (h > 0 && ring.legs[i] != mesh.longest3(h, n1, n2) && subdivide3(mesh, h, true)) {
        again = true;
        break;
      }
    }
  }
  mesh.split_trace.left.clear();
  mesh.split_trace.right.clear();
  const int m = split_cell3(mesh, n1, n2);
  if (link_images) mesh.link_split_images3();
  return m;
}

int split_cell3(CoreMesh& mesh, int n1, int n2) {
  const LegRing& ring = mesh.split_nest[mesh.split_depth];
  const int n = ring.cells.size(), first = ring.cells[1];
  const bool lists = mesh.sides_valid && mesh.legs_valid;
  const int pos = mesh.legs_valid ? mesh.LEGIX[first][ring.legs[1]] : 0;
  const int m = mesh.new_node((mesh.POS[n1] + mesh.POS[n2]) / 2, mesh.CELLREG[first]);
  mesh.presplit3(ring, n1, n2, m);

  DPoint3 bulge{};
  int half = 0;
  if (pos) {
    half = mesh.new_leg();
    mesh.LEGFLAGS[half] = mesh.LEGFLAGS[pos];
    mesh.LEGKIND[half] = mesh.LEGKIND[pos];
    mesh.LBDID[half] = mesh.LBDID[pos];
    if (mesh.LEGKIND[pos] != NodeKind::interior) {
      mesh.NODEKIND[m] = mesh.LEGKIND[pos];
      mesh.NBDID[m] = mesh.LBDID[pos];
    }
    if (mesh.LEGFLAGS[pos] & LegFlag::curved) {
      bulge = mesh.BULGE[pos];
      mesh.POS[m] += bulge;
      // Each half of a parabola stands off its chord by a quarter as much as the whole.
      mesh.BULGE[pos] = mesh.BULGE[half] = 0.25 * bulge;
    }
    if (mesh.leg_refs_valid) {
      if (mesh.LREFNODE[pos] == n1) {
        mesh.LREFNODE[half] = m;
      } else {
        mesh.LREFNODE[pos] = m;
        mesh.LREFNODE[half] = n2;
      }
    }
  }

  LVector made(n);
  for (int i = 1; i <= n; ++i)
    if (ring.cells[i] > 0) made[i] = mesh.new_cell(mesh.CELLREG[ring.cells[i]]);
  const bool single_chain = !ring.cells.find(0);
  const int last = ring.cells[n];
  const bool closed = single_chain && n > 2 && mesh.NABOR[last][ring.next_at[n]] == first;
  const auto starts = [&](int i) { return i == 1 || ring.cells[i - 1] == 0; };
  const auto ends = [&](int i) { return i == n || ring.cells[i + 1] == 0; };
  const auto next_of = [&](int i) { return !ends(i) ? i + 1 : closed ? 1 : 0; };
  const auto prior_of = [&](int i) { return !starts(i) ? i - 1 : closed ? n : 0; };
  // The half faces between ring cell i and the next one.
  std::vector<HalfFace> halves(n + 1);

  for (int i = 1; i <= n; ++i) {
    const int h = ring.cells[i], made_i = made[i];
    if (h <= 0) continue;
    const Row<4> row = orient(mesh, h, ring.legs[i], n1, n2);
    const int L = mesh.NODIX[h][row[3]], M = mesh.NODIX[h][row[4]];
    const int next = next_of(i), prior = prior_of(i);

    mesh.CELLMAT[made_i] = mesh.CELLMAT[h];
    mesh.CELLFLAGS[made_i] |= mesh.CELLFLAGS[h] & CellFlag::inherited;
    mesh.NODIX[made_i] = {{n2, m, M, L}};
    mesh.NODIX[h][row[2]] = m;
    const int across = mesh.NABOR[h][row[1]];
    mesh.NABOR[made_i] = {{h, across, next ? made[next] : mesh.NABOR[h][row[4]],
                           prior ? made[prior] : mesh.NABOR[h][row[3]]}};
    mesh.patch_nabor(across, h, made_i);
    mesh.NABOR[h][row[1]] = made_i;
    mesh.new_nodecell(L, made_i);
    mesh.new_nodecell(M, made_i);
    mesh.new_nodecell2(m, h, made_i);
    mesh.fix_nodecell(n2, h, made_i);

    if (mesh.face_tags_on) {
      Row<4>& tags = mesh.FACETAGS[h];
      Row<4>& made_tags = mesh.FACETAGS[made_i];
      made_tags[2] = std::exchange(tags[row[1]], 0);
      if (!prior) made_tags[4] = tags[row[3]];
      if (!next) made_tags[3] = tags[row[4]];
    }

    if (lists) {
      const Row<6> old_legs = mesh.LEGIX[h];
      const int outer = mesh.SIDIX[h][row[1]];
      mesh.SIDIX[made_i][2] = outer;
      mesh.replace_sidecell(outer, h, made_i);
      mesh.SIDIX[made_i][1] = mesh.SIDIX[h][row[1]] = mesh.new_side(h, made_i);
      const auto hand_over_leg = [&](int from, int to) {
        mesh.LEGIX[made_i][to] = old_legs[from];
        mesh.replace_legcell(old_legs[from], h, made_i);
      };
      hand_over_leg(kLegOfCorners[row[2]][row[3]], 4);
      hand_over_leg(kLegOfCorners[row[2]][row[4]], 2);
      mesh.LEGIX[made_i][6] = old_legs[kLegOfCorners[row[3]][row[4]]];
      mesh.add_legcell(mesh.LEGIX[made_i][6], made_i);
      mesh.LEGIX[made_i][3] = half;
      mesh.add_legcell(half, made_i);

      // The faces towards the next cell (q4, through L) and the previous one (q3, through M).
      struct RingFace {
        int old_face, made_face, x, h_leg, made_leg, other, key;
      };
      const RingFace ring_faces[] = {
          {mesh.SIDIX[h][row[4]], 3, row[3], kLegOfCorners[row[2]][row[3]], 5, next, i},
          {mesh.SIDIX[h][row[3]], 4, row[4], kLegOfCorners[row[2]][row[4]], 1, prior, prior}};
      for (const RingFace& face : ring_faces) {
        HalfFace scratch;
        HalfFace& half_face = face.other ? halves[face.key] : scratch;
        if (!half_face.face) {
          const int old = face.old_face;
          half_face.face = mesh.new_side();
          mesh.SIDEFLAGS[half_face.face] = mesh.SIDEFLAGS[old];
          mesh.SIDEKIND[half_face.face] = mesh.SIDEKIND[old];
          mesh.SBDID[half_face.face] = mesh.SBDID[old];
          const int leg = half_face.leg = mesh.new_leg();
          mesh.LEGKIND[leg] = mesh.SIDEKIND[old];
          mesh.LBDID[leg] = mesh.SBDID[old];
          if (mesh.leg_refs_valid) mesh.LREFNODE[leg] = m;
          if (mesh.SIDEFLAGS[old] & SideFlag::curved) {
            mesh.LEGFLAGS[leg] |= LegFlag::curved;
            const int x = mesh.NODIX[h][face.x];
            const int to_n1 = old_legs[kLegOfCorners[row[1]][face.x]];
            const int to_n2 = mesh.leg_of_nodes(made_i, n2, x);
            mesh.BULGE[leg] =
                0.5 * (mesh.BULGE[to_n1] + mesh.BULGE[mesh.LEGIX[made_i][to_n2]]) - 0.25 * bulge;
          }
        }
        mesh.add_sidecell(half_face.face, made_i);
        mesh.SIDIX[made_i][face.made_face] = half_face.face;
        mesh.add_legcell(half_face.leg, h);
        mesh.add_legcell(half_face.leg, made_i);
        mesh.LEGIX[h][face.h_leg] = mesh.LEGIX[made_i][face.made_leg] = half_face.leg;
      }
      mesh.refresh_cell_flags(h);
      mesh.refresh_cell_flags(made_i);
    }

    using namespace EntityMask;
    const int near_half = kLegOfCorners[row[1]][row[2]], to_m_m = kLegOfCorners[row[2]][row[4]];
    unsigned mask_h = side(row[1]) | side(row[4]) | leg(kLegOfCorners[row[2]][row[3]]) | interior;
    if (starts(i)) mask_h |= side(row[3]) | node(row[2]) | leg(near_half) | leg(to_m_m);
    if (ends(i)) mask_h |= leg(near_half) | leg(to_m_m) | (closed ? 0 : side(row[3]));
    const unsigned mask_made = side(3) | interior | (starts(i) || ends(i) ? side(4) | leg(3) : 0);
    mesh.postsplit3(h, row, mask_h, made_i, mask_made, i);
  }
  ++mesh.revision;
  return m;
}

int split_leg3(CoreMesh& mesh, int n1, int n2) {
  NestLevel level{mesh};
  if (leg_ring(mesh, level.ring(), n1, n2) < 0 && level.ring().cells.empty()) return 0;
  return split_cell3(mesh, n1, n2);
}

void split_tet4(CoreMesh& mesh, int a, int v) {
  const Row<4> corners = mesh.NODIX[a], old = mesh.NABOR[a];
  const int c = corners[1], d = corners[2], e = corners[3], f = corners[4], g = mesh.CELLREG[a];
  const int l = mesh.new_cell3(d, f, e, v, g);
  const int o = mesh.new_cell3(e, f, c, v, g);
  const int r = mesh.new_cell3(c, f, d, v, g);
  mesh.NODIX[a][4] = v;
  mesh.remove_nodecell(f, a);
  mesh.new_nodecell(v, a);
  const int parts[] = {0, l, o, r};
  for (int k = 1; k <= 3; ++k)
    if (old[k] > 0) mesh.NABOR[old[k]].replace(a, parts[k]);
  mesh.set_nabors(l, o, a, r, std::max(old[1], 0));
  mesh.set_nabors(o, r, a, l, std::max(old[2], 0));
  mesh.set_nabors(r, l, a, o, std::max(old[3], 0));
  mesh.set_nabors(a, l, o, r);
}

int merge_pairs3(CompMesh& mesh, const LVector& kept, const LVector& removed) {
  mesh.premerge3(kept, removed);
  const int v = mesh.NODIX[removed[1]][2];
  const int half = mesh.legs_valid ? mesh.LEGIX[removed[1]][3] : 0;
  const int to_v = mesh.legs_valid ? mesh.LEGIX[removed[1]][1] : 0;
  for (int i = 1; i <= kept.size(); ++i) {
    const int c = kept[i], d = removed[i];
    const int record = mesh.SPLITNODE[c].empty() ? 0 : mesh.SPLITNODE[c].back();
    const int i1 = record >> 4, j1 = record & 15;
    if (i1 < 1 || i1 > 4 || j1 < 1 || j1 > 4 || i1 == j1 || mesh.NABOR[c][i1] != d)
      Exec_Error("Merge Pairs don't match");
    if (mesh.SPLITNODE[d].empty() || mesh.SPLITNODE[d].back() != CompMesh::kCutHalfRecord)
      Exec_Error("Bad Cell Pair");
    const Row<4> row = pair_row(i1, j1);
    const Row<6> legs = leg_row(row);
    const int n1 = mesh.NODIX[c][i1], n2 = mesh.NODIX[d][1];

    mesh.NODIX[c][j1] = n2;
    const int outer = mesh.NABOR[d][2];
    mesh.NABOR[c][i1] = outer;
    mesh.patch_nabor(outer, d, c);
    mesh.fix_nodecell(n2, d, c);
    mesh.remove_nodecell(v, c);
    if (mesh.sides_valid) {
      const int inner = mesh.SIDIX[c][i1];
      mesh.SIDIX[c][i1] = mesh.SIDIX[d][2];
      mesh.replace_sidecell(mesh.SIDIX[c][i1], d, c);
      mesh.kill_side(inner);
      mesh.kill_side(mesh.SIDIX[d][4]);
      if (mesh.NABOR[c][row[4]] != kept[1]) mesh.kill_side(mesh.SIDIX[d][3]);
    }
    if (mesh.legs_valid) {
      for (auto [own, theirs] : {std::pair{legs[1], 4}, {legs[5], 2}}) {
        mesh.kill_leg(mesh.LEGIX[c][own]);
        mesh.LEGIX[c][own] = mesh.LEGIX[d][theirs];
        mesh.replace_legcell(mesh.LEGIX[c][own], d, c);
      }
      const int joined = mesh.LEGIX[c][legs[3]];
      if (i == 1 && mesh.LEGFLAGS[joined] & LegFlag::curved)
        mesh.BULGE[joined] = mesh.POS[v] - 0.5 * (mesh.POS[n1] + mesh.POS[n2]);
      if (i == 1 && mesh.leg_refs_valid && mesh.LREFNODE[joined] == v) mesh.LREFNODE[joined] = n2;
    }
    mesh.postmerge3(c, EntityMask::all, d, i);
    mesh.SPLITNODE[c].pop();
    mesh.CELLFLAGS[c] |= CellFlag::merged;
    mesh.clear_cell(d);
    if (mesh.sides_valid) mesh.refresh_cell_flags(c);
  }
  mesh.NODECELLS[v].clear();
  mesh.kill_node(v);
  // The half leg that the bisection made goes too, so that no live leg is left without cells.
  if (to_v) mesh.kill_leg(to_v);
  if (half) mesh.kill_leg(half);
  ++mesh.revision;
  return kept.size();
}

}  // namespace CoreRefine3d
}  // namespace quorvex
