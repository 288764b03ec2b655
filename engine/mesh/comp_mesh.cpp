// The arrays that a CompMesh keeps in step with its entities, and its ties to the domain.
#include "engine/mesh/comp_mesh.h"

#include "baselib/runtime/trace.h"

namespace quorvex {

void CompMesh::copy_mesh(const CompMesh& source) {
  copy_topology(source);
  static_cast<CompMeshData&>(*this) = source;
}

void CompMesh::clear_mesh() {
  resize_cells(0);
  resize_nodes(0);
  resize_sides(0);
  resize_legs(0);
  resize_zeroed(0, BULGE, BULGE2, COFKIND, COFID, joint_nodes, edge_nodes);
  numbered = nullptr;
  sides_valid = side_refs_valid = legs_valid = leg_refs_valid = false;
  dead_nodes = dead_cells = overlay_marker = 0;
  measure_so_far = 0;
  bounds = {};
  surface_meshes.clear();
}

void CompMesh::resize_nodes(int count) {
  CoreMesh::resize_nodes(count);
  resize_zeroed(count, NODECOF, SCALE, node_images, target_nodes);
  if (!POS2.empty()) resize_zeroed(count, POS2);
}

void CompMesh::resize_cells(int count) {
  CoreMesh::resize_cells(count);
  resize_zeroed(count, CELLCOF, MEASURE, SPLITNODE, AREAGROWTH);
}

void CompMesh::resize_sides(int count) {
  CoreMesh::resize_sides(count);
  resize_zeroed(count, SIDECOF);
  if (!BULGE2.empty()) resize_zeroed(BULGE.size(), BULGE2);
}

void CompMesh::resize_legs(int count) {
  CoreMesh::resize_legs(count);
  resize_zeroed(count, LEGCOF);
  if (!BULGE2.empty()) resize_zeroed(BULGE.size(), BULGE2);
}

int CompMesh::new_node(DPoint3 point, int id) {
  const int node = CoreMesh::new_node(point, id);
  if (!POS2.empty()) POS2[node] = point;
  add_coefficients(EntityKind::node, node);
  return node;
}

int CompMesh::new_cell(int region) {
  const int cell = CoreMesh::new_cell(region);
  add_coefficients(EntityKind::cell, cell);
  return cell;
}

int CompMesh::new_side(int cell, int other_cell) {
  const int side = CoreMesh::new_side(cell, other_cell);
  add_coefficients(EntityKind::side, side);
  return side;
}

int CompMesh::new_leg(int cell, int other_cell) {
  const int leg = CoreMesh::new_leg(cell, other_cell);
  add_coefficients(EntityKind::leg, leg);
  return leg;
}

void CompMesh::kill_coefficient(int coefficient) {
  if (coefficient) COFKIND[coefficient] = {};
}

void CompMesh::kill_node(int node) {
  CoreMesh::kill_node(node);
  kill_coefficient(NODECOF[node]);
}

void CompMesh::kill_side(int side) {
  CoreMesh::kill_side(side);
  for (int coefficient : SIDECOF[side]) kill_coefficient(coefficient);
}

void CompMesh::kill_leg(int leg) {
  CoreMesh::kill_leg(leg);
  for (int coefficient : LEGCOF[leg]) kill_coefficient(coefficient);
}

void CompMesh::clear_cell(int cell) {
  CoreMesh::clear_cell(cell);
  for (int coefficient : CELLCOF[cell]) kill_coefficient(coefficient);
  SPLITNODE[cell].clear();
}

void CompMesh::set_materials() {
  for (int cell = 1; cell <= cells(); ++cell)
    if (cell_live(cell)) CELLMAT[cell] = domain->regions[CELLREG[cell]].material;
}

void CompMesh::clear_bdry_lists() {
  edge_nodes.release();
  ++revision;
}

int CompMesh::chain_edge(int a, int b) const {
  if (NODEKIND[a] != NodeKind::edge) std::swap(a, b);
  const auto joins = [&](int number) {
    const LVector& chain = peek(edge_nodes, number);
    const int at = chain.find(a);
    return at && ((at > 1 && chain[at - 1] == b) || (at < chain.size() && chain[at + 1] == b));
  };
  if (NODEKIND[a] == NodeKind::edge) return joins(NBDID[a]) ? NBDID[a] : 0;
  if (NODEKIND[a] == NodeKind::joint && NODEKIND[b] == NodeKind::joint)
    for (int number : domain->joints[NBDID[a]].edges)
      if (joins(number)) return number;
  return 0;
}

int CompMesh::shared_bdid2(int a, int b) const {
  if (dimension == 2 && sides_valid) {
    const int cell = shared_cell(a, b);
    return cell ? cell_side_bdid(cell, side_of_nodes(cell, a, b)) : 0;
  }
  if (dimension == 3 && legs_valid) {
    const int cell = shared_cell(a, b), leg = cell ? LEGIX[cell][leg_of_nodes(cell, a, b)] : 0;
    return leg && LEGKIND[leg] == NodeKind::edge ? LBDID[leg] : 0;
  }
  return domain && !edge_nodes.empty() ? chain_edge(a, b) : CoreMesh::shared_bdid2(a, b);
}

void CompMesh::build_enodelist() {
  TraceScope trace{"CompMesh::build_enodelist"};
  // The links (node, next node) of each edge, both ways, sorted.
  std::vector<std::vector<std::pair<int, int>>> links(domain->edges.size() + 1);
  const auto add = [&links](int number, std::pair<int, int> ends) {
    if (number < 1 || number >= std::ssize(links)) return;
    links[number].push_back(ends);
    links[number].emplace_back(ends.second, ends.first);
  };
  for (int side = 1; dimension == 2 && side <= sides(); ++side)
    if (side_live(side)) add(SBDID[side], side_end_nodes(side));
  for (int leg = 1; leg <= legs(); ++leg)
    if (leg_live(leg) && LEGKIND[leg] == NodeKind::edge) add(LBDID[leg], leg_end_nodes(leg));

  edge_nodes.create(domain->edges.size());
  for (int number = 1; number <= edge_nodes.size(); ++number) {
    auto& list = links[number];
    std::ranges::sort(list);
    const auto first = std::ranges::find_if(list, [&](const std::pair<int, int>& link) {
      return NODEKIND[link.first] == NodeKind::joint &&
             NBDID[link.first] == domain->edges[number].joint1;
    });
    if (first == list.end()) continue;
    LVector& chain = edge_nodes[number] = {first->first, first->second};
    while (NODEKIND[chain.back()] != NodeKind::joint && chain.size() <= std::ssize(list)) {
      auto next = std::ranges::lower_bound(list, std::pair{chain.back(), 0});
      while (next != list.end() && next->second == chain[chain.size() - 1]) ++next;
      if (next == list.end() || next->first != chain.back()) break;
      chain.push(next->second);
    }
  }
}

}  // namespace quorvex
