// What a computational mesh carries across the splitting and merging of its cells.
#include "engine/mesh/comp_mesh.h"

namespace quorvex {

bool CompMesh::may_split2(int n1, int n2) const {
  // The chain of a periodic edge, and every chain of a surface, must go on matching another.
  const int on_edge = relaxing ? shared_bdid2(n1, n2) : 0;
  return on_edge == 0 || (space_dimension == 2 && domain->edges[on_edge].map == 0);
}

void CompMesh::presplit2(int a, int b, int n1, int n2, int m) {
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

}  // namespace quorvex
