#include "engine/mesh/core_refine.h"

namespace quorvex {
namespace CoreRefine {

int count_splits(const CoreMesh& mesh, const DVector& values, double split_limit,
                 double merge_limit) {
  int count = 0;
  for (int cell = 1; cell <= mesh.cells(); ++cell)
    count += mesh.cell_live(cell) && (values[cell] > split_limit || values[cell] < merge_limit);
  return count;
}

namespace {

/// Gives the right end of one segment, with its neighbour and its side, to another.
void hand_over_right_end(CoreMesh& mesh, int from, int to) {
  const int end = mesh.NODIX[to][2] = mesh.NODIX[from][2];
  const int beyond = mesh.NABOR[to][1] = mesh.NABOR[from][1];
  mesh.fix_nodecell(end, from, to);
  if (beyond != 0) mesh.NABOR[std::abs(beyond)][2] = beyond > 0 ? to : -to;
  if (!mesh.sides_valid) return;
  mesh.SIDIX[to][1] = mesh.SIDIX[from][1];
  mesh.replace_sidecell(mesh.SIDIX[to][1], from, to);
}

}  // namespace

int split_cell1(CoreMesh& mesh, int a) {
  const int m = mesh.new_node((mesh.corner(a, 1) + mesh.corner(a, 2)) / 2, mesh.CELLREG[a]);
  mesh.NODEKIND[m] = NodeKind::edge;
  mesh.presplit1(a);
  const int l = mesh.new_cell(mesh.CELLREG[a]);
  mesh.CELLMAT[l] = mesh.CELLMAT[a];
  mesh.CELLFLAGS[l] |= mesh.CELLFLAGS[a] & CellFlag::inherited;
  hand_over_right_end(mesh, a, l);
  mesh.NODIX[a][2] = mesh.NODIX[l][1] = m;
  mesh.NABOR[a][1] = l;
  mesh.NABOR[l][2] = a;
  mesh.new_nodecell2(m, a, l);
  if (mesh.sides_valid) {
    const int middle = mesh.new_side(a, l);
    mesh.SIDIX[a][1] = mesh.SIDIX[l][2] = middle;
    for (int cell : {a, l}) mesh.refresh_cell_flags(cell);
  }
  mesh.postsplit1(a, l);
  return m;
}

void merge_cell1(CoreMesh& mesh, int node) {
  int kept = mesh.NODECELLS[node][1], removed = mesh.NODECELLS[node][2];
  if (mesh.NODIX[kept][1] == node) std::swap(kept, removed);
  mesh.premerge1(kept, removed);
  hand_over_right_end(mesh, removed, kept);
  mesh.CELLFLAGS[kept] |= mesh.CELLFLAGS[removed] & CellFlag::inherited;
  if (mesh.sides_valid) mesh.kill_side(mesh.SIDIX[removed][2]);
  mesh.kill_node(node);
  mesh.postmerge1(kept, removed);
  mesh.clear_cell(removed);
}

}  // namespace CoreRefine

namespace CoreRefine2d {
namespace {

/// Side k of `to` takes the place of side j of `from`, with its neighbour.
void hand_over_side(CoreMesh& mesh, int from, int j, int to, int k) {
  const int nabor = mesh.NABOR[to][k] = mesh.NABOR[from][j];
  if (nabor != 0) mesh.NABOR[std::abs(nabor)][mesh.facing_side(from, j)] = nabor > 0 ? to : -to;
  if (!mesh.sides_valid) return;
  mesh.SIDIX[to][k] = mesh.SIDIX[from][j];
  mesh.replace_sidecell(mesh.SIDIX[to][k], from, to);
}

/// Cuts from the cell the half at corner `far` of its side k, whose midpoint is m. The two halves
/// of that side are left for the caller to link.
int cut_half(CoreMesh& mesh, int cell, int k, int far, int m) {
  const int near = 6 - k - far, half = mesh.new_cell(mesh.CELLREG[cell]);
  mesh.CELLMAT[half] = mesh.CELLMAT[cell];
  mesh.CELLFLAGS[half] |= mesh.CELLFLAGS[cell] & CellFlag::inherited;
  hand_over_side(mesh, cell, near, half, near);
  mesh.NABOR[cell][near] = half;
  mesh.NABOR[half][far] = cell;
  mesh.NODIX[half] = mesh.NODIX[cell];
  mesh.NODIX[half][near] = mesh.NODIX[cell][far] = m;
  mesh.new_nodecell(mesh.NODIX[half][k], half);
  mesh.fix_nodecell(mesh.NODIX[half][far], cell, half);
  mesh.new_nodecell2(m, cell, half);
  if (mesh.sides_valid) {
    const int between = mesh.new_side(cell, half);
    mesh.SIDIX[cell][near] = mesh.SIDIX[half][far] = between;
    if (mesh.side_refs_valid) mesh.SREFNODE[between] = m;
  }
  return half;
}

/// Records the far half of a bisected side.
int halve_side(CoreMesh& mesh, int side, int m, int d, int f) {
  const int half = mesh.new_side(d, f);
  mesh.SIDEKIND[half] = mesh.SIDEKIND[side];
  mesh.SBDID[half] = mesh.SBDID[side];
  mesh.SIDEFLAGS[half] = mesh.SIDEFLAGS[side];
  if (mesh.side_refs_valid) mesh.SREFNODE[side] = mesh.SREFNODE[half] = m;
  // Each half of a parabola stands off its chord by a quarter as much as the whole.
  if (mesh.cell_curved(d)) mesh.BULGE[half] = mesh.BULGE[side] *= 0.25;
  if (mesh.SBDID[side] > 0) {
    mesh.NODEKIND[m] = NodeKind::edge;
    mesh.NBDID[m] = mesh.SBDID[side];
  }
  return half;
}

/// The row of a cell around a node that is about to go: the node comes last.
Row<3> merge_row(const CoreMesh& mesh, int cell, int node) {
  return rotation(next_corner(mesh.node_position(cell, node)));
}

/// Stretches `kept` over its other half, which stays alive for the hooks. Their common corner
/// other than the node is corner k of `kept`.
void absorb(CoreMesh& mesh, int kept, int k, int removed, int node) {
  const int at = mesh.node_position(kept, node), inner = 6 - k - at;
  const int apex = mesh.NODIX[kept][k], removed_at = mesh.node_position(removed, node);
  const int far = mesh.NODIX[removed][6 - removed_at - mesh.node_position(removed, apex)];
  if (mesh.sides_valid) mesh.kill_side(mesh.SIDIX[kept][inner]);
  hand_over_side(mesh, removed, removed_at, kept, inner);
  mesh.NODIX[kept][at] = far;
  mesh.fix_nodecell(far, removed, kept);
  mesh.remove_nodecell(apex, removed);
  mesh.CELLFLAGS[kept] |= mesh.CELLFLAGS[removed] & CellFlag::inherited;
}

/// a absorbs d; b, unless it is 0, absorbs c.
void merge_cells(CoreMesh& mesh, int node, int a, int b, int c, int d) {
  const Row<3> row_a = merge_row(mesh, a, node), row_b = b ? merge_row(mesh, b, node) : Row<3>{};
  mesh.premerge2(a, b, c, d);
  const int far_half = mesh.SIDIX[d][merge_row(mesh, d, node)[2]];
  absorb(mesh, a, row_a[1], d, node);
  if (b) absorb(mesh, b, row_b[2], c, node);
  if (mesh.sides_valid) {
    mesh.kill_side(far_half);
    const int side = mesh.SIDIX[a][row_a[1]];
    const auto [near, far] = mesh.side_nodes2(a, row_a[1]);
    if (mesh.SIDEFLAGS[side] & SideFlag::curved)
      mesh.BULGE[side] = mesh.POS[node] - (mesh.POS[near] + mesh.POS[far]) / 2;
    if (mesh.side_refs_valid && mesh.SREFNODE[side] == node) mesh.SREFNODE[side] = far;
  }
  mesh.postmerge2(node, a, row_a, b, row_b, c, d);
  if (b) mesh.clear_cell(c);
  mesh.clear_cell(d);
  mesh.kill_node(node);
}

}  // namespace

int longest2(const CoreMesh& mesh, int cell, int preferred, bool boundary_allowed) {
  const auto allowed = [&](int k) { return boundary_allowed || !mesh.cell_side_bdid(cell, k); };
  double squared[4], best = 0;
  int result = 0;
  for (int k = 1; k <= 3; ++k) {
    const DPoint3 chord = mesh.corner(cell, next_corner(k)) - mesh.corner(cell, prior_corner(k));
    const DPoint3 bulge = mesh.cell_curved(cell) ? mesh.BULGE[mesh.SIDIX[cell][k]] : DPoint3{};
    squared[k] = dot(chord, chord) + dot(bulge, bulge);
    if (squared[k] <= best) continue;
    best = squared[k];
    if (allowed(k)) result = k;
  }
  for (int k = 1; k <= 3 && preferred > 0; ++k) {
    if (std::abs(mesh.NABOR[cell][k]) != preferred || squared[k] <= 0.64 * best) continue;
    if (mesh.NABOR[cell][k] > 0 && allowed(k)) return k;
    result = k;
  }
  return result;
}

int subdivide2(CoreMesh& mesh, int a, bool boundary_allowed) {
  for (;;) {
    const int k = longest2(mesh, a, 0, boundary_allowed);
    if (k == 0) return 0;
    const auto [n1, n2] = mesh.side_nodes2(a, k);
    const int nabor = mesh.NABOR[a][k];
    if (nabor == -a || !mesh.may_split2(n1, n2)) return 0;
    if (nabor == 0) return split_cell2(mesh, a, k, 0, 0).node;
    if (nabor < 0) {
      const int image_side = mesh.facing_side(a, k), node = split_cell2(mesh, a, k, 0, 0).node;
      mesh.split_trace.shift();
      split_cell2(mesh, -nabor, image_side, 0, 0);
      mesh.link_split_images2();
      return node;
    }
    const int nabor_k = longest2(mesh, nabor, a, boundary_allowed);
    if (nabor_k && mesh.NABOR[nabor][nabor_k] == a)
      return split_cell2(mesh, a, k, nabor, nabor_k).node;
    if (!subdivide2(mesh, nabor, boundary_allowed)) return 0;
  }
}

Split split_cell2(CoreMesh& mesh, int a, int k, int b, int kb) {
  const Row<3> row_a = rotation(k), row_b = b > 0 ? rotation(kb) : Row<3>{};
  const auto [n1, n2] = mesh.side_nodes2(a, k);
  const DPoint3 bulge = mesh.cell_curved(a) ? mesh.BULGE[mesh.SIDIX[a][k]] : DPoint3{};
  const int m = mesh.new_node((mesh.POS[n1] + mesh.POS[n2]) / 2 + bulge, mesh.CELLREG[a]);
  mesh.presplit2(a, b, n1, n2, m);

  const int d = cut_half(mesh, a, k, row_a[3], m);
  const int f = b > 0 ? cut_half(mesh, b, kb, row_b[2], m) : 0;
  mesh.NABOR[d][k] = f;
  if (f) mesh.NABOR[f][kb] = d;
  if (mesh.sides_valid) {
    const int half = halve_side(mesh, mesh.SIDIX[a][k], m, d, f);
    mesh.SIDIX[d][k] = half;
    if (f) mesh.SIDIX[f][kb] = half;
    for (int cell : {a, d, b, f})
      if (cell > 0) mesh.refresh_cell_flags(cell);
  }
  mesh.postsplit2(a, row_a, b, row_b, f, d);
  return {m, d, f};
}

int split_side2(CoreMesh& mesh, int n1, int n2) {
  const int a = mesh.shared_cell(n1, n2), k = a ? mesh.side_of_nodes(a, n1, n2) : 0;
  if (k == 0 || mesh.NABOR[a][k] <= 0) return 0;
  return split_cell2(mesh, a, k, mesh.NABOR[a][k], mesh.facing_side(a, k)).node;
}

void insert_node2(CoreMesh& mesh, int a, int node) {
  const int f = mesh.NODIX[a][1], h = mesh.NODIX[a][2], g = mesh.NODIX[a][3];
  mesh.NODECELLS[node].clear();
  const int c = mesh.new_cell2(h, g, node, mesh.CELLREG[a]);
  const int d = mesh.new_cell2(g, f, node, mesh.CELLREG[a]);
  hand_over_side(mesh, a, 1, c, 3);
  hand_over_side(mesh, a, 2, d, 3);
  mesh.NODIX[a][3] = node;
  mesh.remove_nodecell(g, a);
  mesh.new_nodecell(node, a);
  mesh.set_nabors(a, c, d, 0);
  mesh.set_nabors(c, d, a, 0);
  mesh.set_nabors(d, a, c, 0);
}

void merge_quad2(CoreMesh& mesh, int node) {
  const LVector& cells = mesh.NODECELLS[node];
  merge_cells(mesh, node, cells[1], cells[2], cells[3], cells[4]);
}

void merge_pair2(CoreMesh& mesh, int node) {
  merge_cells(mesh, node, mesh.NODECELLS[node][2], 0, 0, mesh.NODECELLS[node][1]);
}

}  // namespace CoreRefine2d
}  // namespace quorvex
