// Dropping the dead entries of a mesh.
#include "baselib/runtime/trace.h"
#include "engine/mesh/comp_mesh.h"

namespace quorvex {
namespace {

template <class... Arrays>
void move_entry(int from, int to, Arrays&... arrays) {
  ((arrays[to] = std::move(arrays[from])), ...);
}

/// Moves the entries that are kept to the front, fills the map and returns their count.
template <class Keep, class Move>
int pack(int count, LVector& map, Keep keep, Move move) {
  map.create(count);
  int kept = 0;
  for (int n = 1; n <= count; ++n) {
    if (!keep(n)) continue;
    map[n] = ++kept;
    if (kept != n) move(n, kept);
  }
  return kept;
}

/// Signs are kept; a reference to what was dropped becomes 0.
template <class References>
void renumber(References& references, const LVector& map) {
  for (int& n : references) n = n < 0 ? -map[-n] : map[n];
}

template <int N>
void renumber(Vector<Row<N>>& rows, const LVector& map) {
  for (Row<N>& row : rows) renumber(row, map);
}

/// What was dropped leaves its list.
void renumber(Vector<LVector>& lists, const LVector& map) {
  for (LVector& list : lists) {
    renumber(list, map);
    list.compact_nonzero();
  }
}

}  // namespace

void CoreMesh::move_node(int from, int to) {
  move_entry(from, to, POS, NODEFLAGS, NODEKIND, NBDID, NODECELLS);
}

void CoreMesh::move_cell(int from, int to) {
  move_entry(from, to, NODIX, NABOR, SIDIX, LEGIX, FACETAGS, CELLFLAGS, CELLREG, CELLMAT);
}

void CoreMesh::move_side(int from, int to) {
  move_entry(from, to, SIDECELLS, SIDEFLAGS, SIDEKIND, SBDID, SREFNODE, sideimage);
  if (dimension == 2) move_entry(from, to, BULGE);
}

void CoreMesh::move_leg(int from, int to) {
  move_entry(from, to, LEGCELLS, LEGFLAGS, LEGKIND, LBDID, LREFNODE);
  if (dimension == 3) move_entry(from, to, BULGE);
}

void CoreMesh::cell_compress(LVector& map) {
  resize_cells(pack(
      cells(), map, [this](int cell) { return cell_live(cell); },
      [this](int from, int to) { move_cell(from, to); }));
  dead_cells = 0;
  renumber(NABOR, map);
  renumber(NODECELLS, map);
  renumber(LEGCELLS, map);
  renumber(SIDECELLS, map);
  for (Row<2>& pair : SIDECELLS)
    if (!pair[1]) std::swap(pair[1], pair[2]);
}

void CoreMesh::node_compress(LVector& map) {
  resize_nodes(pack(
      nodes(), map, [this](int node) { return node_live(node); },
      [this](int from, int to) { move_node(from, to); }));
  dead_nodes = 0;
  node_index_.clear();
  overlay_marker = map[overlay_marker];
  renumber(NODIX, map);
  renumber(SREFNODE, map);
  renumber(LREFNODE, map);
  for (LVector* list : watched_) renumber(*list, map);
}

void CoreMesh::side_compress(LVector& map) {
  const auto keep = [this](int side) {
    if (!SIDECELLS[side][1]) kill_side(side);
    return side_live(side);
  };
  resize_sides(pack(sides(), map, keep, [this](int from, int to) { move_side(from, to); }));
  renumber(SIDIX, map);
  renumber(sideimage, map);
}

void CoreMesh::leg_compress(LVector& map) {
  const auto keep = [this](int leg) {
    if (LEGCELLS[leg].empty()) kill_leg(leg);
    return leg_live(leg);
  };
  resize_legs(pack(legs(), map, keep, [this](int from, int to) { move_leg(from, to); }));
  renumber(LEGIX, map);
}

void CoreMesh::compress(MeshMaps& maps) {
  TraceScope trace{"CoreMesh::compress"};
  cell_compress(maps.cells);
  node_compress(maps.nodes);
  side_compress(maps.sides);
  leg_compress(maps.legs);
}

void CoreMesh::compress_unmapped() {
  MeshMaps maps;
  compress(maps);
}

void CompMesh::move_node(int from, int to) {
  CoreMesh::move_node(from, to);
  move_entry(from, to, NODECOF, SCALE, node_images, target_nodes);
  if (!POS2.empty()) move_entry(from, to, POS2);
  if (NODECOF[to]) COFID[NODECOF[to]] = to;
}

void CompMesh::move_cell(int from, int to) {
  CoreMesh::move_cell(from, to);
  move_entry(from, to, CELLCOF, MEASURE, SPLITNODE, AREAGROWTH);
  for (int coefficient : CELLCOF[to])
    if (coefficient) COFID[coefficient] = to;
}

void CompMesh::move_side(int from, int to) {
  CoreMesh::move_side(from, to);
  move_entry(from, to, SIDECOF);
  if (dimension == 2 && !BULGE2.empty()) move_entry(from, to, BULGE2);
  for (int coefficient : SIDECOF[to])
    if (coefficient) COFID[coefficient] = to;
}

void CompMesh::move_leg(int from, int to) {
  CoreMesh::move_leg(from, to);
  move_entry(from, to, LEGCOF);
  if (dimension == 3 && !BULGE2.empty()) move_entry(from, to, BULGE2);
  for (int coefficient : LEGCOF[to])
    if (coefficient) COFID[coefficient] = to;
}

void CompMesh::node_compress(LVector& map) {
  CoreMesh::node_compress(map);
  renumber(node_images, map);
  renumber(joint_nodes, map);
  renumber(edge_nodes, map);
  // Only the mesh that holds the domain's joints numbers its fixed points; a front does not.
  if (!domain || joint_nodes.empty()) return;
  renumber(domain->fixed_points, map);
  domain->fixed_points.compact_nonzero();
}

}  // namespace quorvex
