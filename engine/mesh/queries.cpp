// Questions about the neighbourhood of a node, a side or a cell.
#include "engine/mesh/core_mesh.h"

namespace quorvex {

int CoreMesh::facing_side(int cell, int k) const {
  const int nabor = NABOR[cell][k];
  if (nabor >= 0) return nabor ? nabor_position(nabor, cell) : 0;
  // In a coarse mesh two cells can be images of each other across more than one side.
  const int image = SIDIX[cell][k] ? sideimage[SIDIX[cell][k]] : 0;
  const int by_side = side_position(-nabor, image);
  return by_side ? by_side : nabor_position(-nabor, -cell);
}

Row<3> CoreMesh::side_node_list(int side) const {
  const int cell = SIDECELLS[side][1], k = cell ? side_position(cell, side) : 0;
  return k ? side_nodes(cell, k) : Row<3>{};
}

std::pair<int, int> CoreMesh::side_end_nodes(int side) const {
  const Row<3> ends = side_node_list(side);
  return {ends[1], ends[2]};
}

std::pair<int, int> CoreMesh::leg_end_nodes(int leg) const {
  if (LEGCELLS[leg].empty()) return {};
  const int cell = LEGCELLS[leg][1], k = LEGIX[cell].find(leg);
  return k ? leg_nodes3(cell, k) : std::pair<int, int>{};
}

int CoreMesh::side_of_edge(int cell, int a, int b) const {
  const int k = node_position(cell, a);
  return k && NODIX[cell][next_corner(k)] == b ? prior_corner(k) : 0;
}

int CoreMesh::side_of_nodes(int cell, int a, int b) const {
  const int i = node_position(cell, a), j = node_position(cell, b);
  return i && j && i != j ? 6 - i - j : 0;
}

int CoreMesh::face_of_nodes(int cell, int a, int b, int c) const {
  const int i = node_position(cell, a), j = node_position(cell, b), k = node_position(cell, c);
  return i && j && k && i != j && j != k && i != k ? 10 - i - j - k : 0;
}

int CoreMesh::match_side_points(int cell, ListView<DPoint3> points, double tolerance) const {
  const DPoint3 box{tolerance, tolerance, tolerance};
  const auto is_listed = [&](int node) {
    return !node || std::ranges::any_of(points, [&](const DPoint3& point) {
      return PointIndex::within_box(POS[node], point, box);
    });
  };
  for (int k = 1; k <= corners(); ++k)
    if (std::ranges::all_of(side_nodes(cell, k), is_listed)) return k;
  return 0;
}

int CoreMesh::shared_cell(int a, int b) const { return shared_cell3(a, b, b); }

int CoreMesh::shared_cell3(int a, int b, int c) const {
  if (a < 1 || b < 1 || c < 1) return 0;
  for (int cell : NODECELLS[a])
    if (node_position(cell, b) && node_position(cell, c)) return cell;
  return 0;
}

int CoreMesh::latest_shared_cell(int a, int b) const {
  for (int i = a > 0 ? NODECELLS[a].size() : 0; i >= 1; --i)
    if (node_position(NODECELLS[a][i], b)) return NODECELLS[a][i];
  return 0;
}

int CoreMesh::shared_cells(LVector& list, int a, int b) const {
  list.clear();
  for (int cell : NODECELLS[a])
    if (node_position(cell, b)) list.push(cell);
  return list.size();
}

void CoreMesh::node_neighbors(int node, LVector& list) const {
  list.clear();
  for (int cell : NODECELLS[node])
    for (int other : NODIX[cell])
      if (other && other != node) list.push(other);
}

void CoreMesh::node_link_edges(LVector& list, int node) const {
  list.clear();
  for (int cell : NODECELLS[node])
    if (const int k = node_position(cell, node); k >= 1 && k <= 3) {
      list.push_unique(NODIX[cell][next_corner(k)]);
      list.push_unique(NODIX[cell][prior_corner(k)]);
    }
}

void CoreMesh::spoke_sides(LVector& list, int node, const LVector& others) const {
  list.clear();
  for (int other : others)
    if (const int cell = shared_cell(node, other))
      list.push_unique(SIDIX[cell][side_of_nodes(cell, node, other)]);
}

int CoreMesh::next_boundary_side(int node, int id, int previous) const {
  for (int cell : NODECELLS[node])
    for (int k = 1; k <= corners(); ++k) {
      const int side = SIDIX[cell][k];
      if (side && side != previous && NODIX[cell][k] != node && SBDID[side] == id) return side;
    }
  return 0;
}

int CoreMesh::shared_bdid2(int a, int b) const {
  if (domain) return domain->common_edge(NODEKIND[a], NBDID[a], NODEKIND[b], NBDID[b]);
  const bool on_edges = NODEKIND[a] == NodeKind::edge && NODEKIND[b] == NodeKind::edge;
  return on_edges && NBDID[a] == NBDID[b] ? NBDID[a] : 0;
}

int CoreMesh::shared_bdid3(int a, int b, int c) const {
  if (!domain) return 0;
  const auto faces = [this](int node) { return domain->faces_at(NODEKIND[node], NBDID[node]); };
  const LVector of_b = faces(b), of_c = faces(c);
  for (int face : faces(a))
    if (of_b.find(face) && of_c.find(face)) return face;
  return 0;
}

int CoreMesh::shared_face2(int a, int b) const {
  return domain ? domain->common_face(NODEKIND[a], NBDID[a], NODEKIND[b], NBDID[b]) : 0;
}

unsigned CoreMesh::side_entity_mask(int k) const {
  unsigned mask = dimension > 1 ? EntityMask::side(k) : 0;
  for (int i = 1; i <= corners(); ++i)
    if (i != k) mask |= EntityMask::node(i);
  for (int leg = 1; dimension == 3 && leg <= 6; ++leg)
    if (kEdgeCorners[leg].first != k && kEdgeCorners[leg].second != k) mask |= EntityMask::leg(leg);
  return mask;
}

unsigned CoreMesh::leg_entity_mask(int k) {
  return EntityMask::leg(k) | EntityMask::node(kEdgeCorners[k].first) |
         EntityMask::node(kEdgeCorners[k].second);
}

int CoreMesh::order_nodecells(int node) {
  LVector& list = NODECELLS[node];
  const auto follows = [&](int cell, int next) {
    const int k = node_position(cell, node);
    return k && side_of_edge(next, node, NODIX[cell][prior_corner(k)]);
  };
  int fans = 0;
  for (int* place = list.begin(); place != list.end(); ++place) {
    int* pick = list.end();
    if (place != list.begin()) {
      // Where a front touches itself several cells follow; the linked one is the right one.
      const int cell = place[-1];
      for (int* other = place; other != list.end(); ++other)
        if (follows(cell, *other) && (pick == list.end() || nabor_position(cell, *other)))
          pick = other;
    }
    if (pick == list.end()) {
      ++fans;
      pick = std::find_if(place, list.end(), [&](int cell) {
        return std::none_of(place, list.end(), [&](int other) { return follows(other, cell); });
      });
    }
    if (pick != list.end()) std::swap(*place, *pick);
  }
  return fans > 1 ? -1 : list.size();
}

void CoreMesh::rotate_ring(int node, const LVector& key_of_cell) {
  const LVector& list = NODECELLS[node];
  for (int i = 0; i < list.size() && key_of_cell[list[1]] == key_of_cell[list.back()]; ++i)
    rotate_nodecells(node);
}

bool CoreMesh2d::point_in_triangle(const DPoint3& a, const DPoint3& b, const DPoint3& c,
                                   const DPoint3& point, double tolerance) {
  const DPoint3 normal = cross(b - a, c - a);
  const double limit = tolerance * tolerance * dot(normal, normal);
  return dot(cross(point - a, b - a), normal) <= limit &&
         dot(cross(point - b, c - b), normal) <= limit &&
         dot(cross(point - c, a - c), normal) <= limit;
}

}  // namespace quorvex
