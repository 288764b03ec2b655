// Making, killing and editing the entities of a mesh; its geometry.
#include "engine/mesh/core_mesh.h"

#include "baselib/runtime/errors.h"

namespace quorvex {

void CoreMesh::set_basis(int new_dimension, int solution_order, int new_geometry_order) {
  dimension = new_dimension;
  space_dimension = std::max(space_dimension, dimension);
  basis = &default_basis(dimension, solution_order == 0 ? 3 : solution_order);
  xbasis = &default_basis(dimension, std::clamp(new_geometry_order, 1, 2));
  linear_basis = &default_basis(dimension, 1);
}

void CoreMesh::copy_topology(const CoreMesh& source) {
  dimension = source.dimension;
  resize_nodes(source.nodes());
  resize_cells(source.cells());
  resize_sides(source.sides());
  resize_legs(source.legs());
  static_cast<MeshData&>(*this) = source;
  node_index_.clear();
}

void CoreMesh::resize_nodes(int count) {
  if (count < nodes()) node_index_.clear();
  resize_zeroed(count, POS, NODEFLAGS, NODEKIND, NBDID, NODECELLS);
}

void CoreMesh::resize_cells(int count) {
  resize_zeroed(count, NODIX, NABOR, SIDIX, LEGIX, FACETAGS, CELLFLAGS, CELLREG, CELLMAT);
  ++revision;
}

void CoreMesh::resize_sides(int count) {
  resize_zeroed(count, SIDECELLS, SIDEFLAGS, SIDEKIND, SBDID, SREFNODE, sideimage);
  if (dimension == 2) resize_zeroed(count, BULGE);
}

void CoreMesh::resize_legs(int count) {
  resize_zeroed(count, LEGCELLS, LEGFLAGS, LEGKIND, LBDID, LREFNODE);
  if (dimension == 3) resize_zeroed(count, BULGE);
}

void CoreMesh::reserve(int node_count, int cell_count, int side_count, int leg_count) {
  // A shorter length keeps the storage, and every array of a subclass grows with these.
  const auto room = [this](int wanted, int now, void (CoreMesh::*resize)(int)) {
    if (wanted <= now) return;
    (this->*resize)(wanted);
    (this->*resize)(now);
  };
  room(node_count, nodes(), &CoreMesh::resize_nodes);
  room(cell_count, cells(), &CoreMesh::resize_cells);
  room(side_count, sides(), &CoreMesh::resize_sides);
  room(leg_count, legs(), &CoreMesh::resize_legs);
}

int CoreMesh::new_node(DPoint3 point, int id) {
  const int node = nodes() + 1;
  resize_nodes(node);
  POS[node] = point;
  NODEFLAGS[node] = NodeFlag::live;
  NBDID[node] = id;
  return node;
}

int CoreMesh::new_cell(int region) {
  const int cell = cells() + 1;
  resize_cells(cell);
  CELLFLAGS[cell] = CellFlag::live;
  CELLREG[cell] = region;
  return cell;
}

int CoreMesh::new_side(int cell, int other_cell) {
  const int side = sides() + 1;
  resize_sides(side);
  SIDEFLAGS[side] = SideFlag::live;
  add_sidecell(side, cell);
  add_sidecell(side, other_cell);
  return side;
}

int CoreMesh::new_leg(int cell, int other_cell) {
  const int leg = legs() + 1;
  resize_legs(leg);
  LEGFLAGS[leg] = LegFlag::live;
  add_legcell(leg, cell);
  add_legcell(leg, other_cell);
  return leg;
}

int CoreMesh::add_cell(const Row<4>& cell_nodes, int region) {
  const int cell = new_cell(region);
  NODIX[cell] = cell_nodes;
  for (int node : cell_nodes)
    if (node) new_nodecell(node, cell);
  measure_so_far += std::abs(straight_measure(cell));
  return cell;
}

int CoreMesh::new_cell1(int a, int b, int region) { return add_cell({a, b}, region); }
int CoreMesh::new_cell2(int a, int b, int c, int region) { return add_cell({a, b, c}, region); }
int CoreMesh::new_cell3(int a, int b, int c, int d, int region) {
  return add_cell({a, b, c, d}, region);
}

int CoreMesh::node_at(const DPoint3& point, int count, double tolerance) {
  const int found = node_index_.find(
      nodes(), [this](int n) { return POS[n]; }, point, {tolerance, tolerance, tolerance},
      [count](int n) { return count == 0 || n <= count; });
  return found ? found : new_node(point);
}

int CoreMesh::boundary_node_at(int kind, const DPoint3& point, int id, const DPoint3& box,
                               int count) {
  int node = node_index_.find(
      nodes(), [this](int n) { return POS[n]; }, point, box,
      [&](int n) { return (count == 0 || n <= count) && NODEKIND[n] == kind && NBDID[n] == id; });
  if (!node) {
    node = new_node(point, id);
    NODEKIND[node] = kind;
  }
  return node;
}

void CoreMesh::kill_node(int node) {
  dead_nodes += node_live(node);
  NODEFLAGS[node] &= ~NodeFlag::live;
}

void CoreMesh::kill_side(int side) { SIDEFLAGS[side] &= ~SideFlag::live; }
void CoreMesh::kill_leg(int leg) { LEGFLAGS[leg] &= ~LegFlag::live; }

void CoreMesh::clear_cell(int cell) {
  for (int k = 1; k <= 4; ++k) {
    if (const int node = NODIX[cell][k]; node > 0) remove_nodecell(node, cell);
    if (const int side = SIDIX[cell][k]; side > 0) replace_sidecell(side, cell, 0);
    if (const int nabor = NABOR[cell][k])
      NABOR[std::abs(nabor)].replace(nabor > 0 ? cell : -cell, 0);
  }
  for (int leg : LEGIX[cell])
    if (leg > 0) replace_legcell(leg, cell, 0);
  NODIX[cell] = NABOR[cell] = SIDIX[cell] = FACETAGS[cell] = {};
  LEGIX[cell] = {};
  dead_cells += cell_live(cell);
  CELLFLAGS[cell] = 0;
  ++revision;
}

void CoreMesh::delete_cell(int cell) {
  const Row<4> cell_nodes = NODIX[cell], cell_sides = SIDIX[cell];
  const Row<6> cell_legs = LEGIX[cell];
  clear_cell(cell);
  for (int node : cell_nodes)
    if (node && NODECELLS[node].empty()) kill_node(node);
  for (int side : cell_sides)
    if (side && !SIDECELLS[side][1]) kill_side(side);
  for (int leg : cell_legs)
    if (leg && LEGCELLS[leg].empty()) kill_leg(leg);
}

void CoreMesh::new_nodecell(int node, int cell) {
  if (node < 1 || node > nodes()) Exec_Error("BAD NODECELL");
  NODECELLS[node].push_unique(cell);
  if (NODECELLS[node].size() > corners() * corners() * corners() * corners()) overlay_marker = node;
}

void CoreMesh::new_nodecell2(int node, int cell, int other_cell) {
  new_nodecell(node, cell);
  new_nodecell(node, other_cell);
}

void CoreMesh::remove_nodecell(int node, int cell) { NODECELLS[node].remove(cell); }

void CoreMesh::fix_nodecell(int node, int old_cell, int cell) {
  const int at = NODECELLS[node].find(old_cell);
  if (!at)
    Exec_Error(format_text("BAD NODECELL PATCH\nFIX_NODECELL NODE %d FROM %d TO %d", node, old_cell,
                           cell));
  NODECELLS[node][at] = cell;
}

void CoreMesh::rotate_nodecells(int node) {
  LVector& list = NODECELLS[node];
  if (!list.empty()) std::rotate(list.begin(), list.begin() + 1, list.end());
}

void CoreMesh::add_sidecell(int side, int cell) {
  Row<2>& pair = SIDECELLS[side];
  if (cell <= 0 || pair.find(cell)) return;
  if (pair[1] && pair[2]) Exec_Error("Too Many Sidecells");
  pair[pair[1] ? 2 : 1] = cell;
}

void CoreMesh::replace_sidecell(int side, int old_cell, int cell) {
  Row<2>& pair = SIDECELLS[side];
  pair.replace(old_cell, cell);
  if (!pair[1]) std::swap(pair[1], pair[2]);
}

void CoreMesh::add_legcell(int leg, int cell) {
  if (cell > 0) LEGCELLS[leg].push_unique(cell);
}

void CoreMesh::replace_legcell(int leg, int old_cell, int cell) {
  LVector& list = LEGCELLS[leg];
  const int at = list.find(old_cell);
  if (at && cell)
    list[at] = cell;
  else
    list.remove_at(at);
}

static void set_positive(Row<4>& row, const Row<4>& values) {
  for (int k = 1; k <= 4; ++k)
    if (values[k] > 0) row[k] = values[k];
}

void CoreMesh::set_cell_nodes(int cell, int a, int b, int c, int d) {
  set_positive(NODIX[cell], {a, b, c, d});
}

void CoreMesh::set_nabors(int cell, int a, int b, int c, int d) {
  set_positive(NABOR[cell], {a, b, c, d});
}

void CoreMesh::patch_nabor(int entry, int old_nabor, int nabor) {
  const int sign = entry < 0 ? -1 : 1;
  if (entry && !NABOR[sign * entry].replace(sign * old_nabor, sign * nabor))
    Exec_Error("BAD NEIGHBOR PATCH");
}

void CoreMesh::set_cell_side_bdid(int cell, int k, int id) {
  const int side = SIDIX[cell][k];
  SBDID[side] = id;
  SIDEKIND[side] = id > 0 ? dimension : 0;
}

void CoreMesh::refresh_cell_flags(int cell) {
  MeshFlags flags = CELLFLAGS[cell] & ~(CellFlag::boundary | CellFlag::curved);
  for (int side : SIDIX[cell]) {
    if (side && SBDID[side] > 0) flags |= CellFlag::boundary;
    if (side && SIDEFLAGS[side] & SideFlag::curved) flags |= CellFlag::curved;
  }
  for (int leg : LEGIX[cell])
    if (leg && LEGFLAGS[leg] & LegFlag::curved) flags |= CellFlag::curved;
  CELLFLAGS[cell] = flags;
}

double CoreMesh::side_length(int cell, int k) const {
  const auto [a, b] = side_nodes2(cell, k);
  return norm(POS[b] - POS[a]);
}

double CoreMesh::straight_measure(int cell) const {
  const DPoint3 &origin = corner(cell, 1), first = corner(cell, 2) - origin;
  if (!NODIX[cell][3]) return space_dimension > 1 ? norm(first) : first.x;
  const DPoint3 normal = cross(first, corner(cell, 3) - origin);
  if (!NODIX[cell][4]) return (space_dimension > 2 ? norm(normal) : normal.z) / 2;
  return dot(normal, corner(cell, 4) - origin) / 6;
}

DPoint3 CoreMesh::cell_point(int cell, const LocalCoord& at) const {
  DPoint3 point;
  for (int k = 1; k <= corners(); ++k) point += corner(cell, k) * at[k];
  if (!cell_curved(cell) || geometry_order() < 2 || dimension < 2) return point;
  for (int k = 1; k <= 3 * (dimension - 1); ++k)
    if (const int number = dimension == 2 ? SIDIX[cell][k] : LEGIX[cell][k])
      point += BULGE[number] * (4 * at[kEdgeCorners[k].first] * at[kEdgeCorners[k].second]);
  return point;
}

double CoreMesh::triangle_inside(int cell, const DPoint3& point, LocalCoord& at) const {
  return at.triangle_inside(corner(cell, 1), corner(cell, 2), corner(cell, 3), point);
}

void CoreMesh::mesh_bounds() {
  DRect3 box = kEmptyBox;
  for (int node = 1; node <= nodes(); ++node)
    if (node_live(node)) box.extend(POS[node]);
  bounds = {};
  check_bounds(bounds, box);
  node_index_.clear();
  ++revision;
}

void CoreMesh::load_cell_at(Element& element, int cell, const Vector<DPoint3>& positions,
                            const Vector<DPoint3>& bulges) const {
  if (element.basis != basis || element.xbasis != xbasis) element.set_basis(*basis, *xbasis);
  element.cell = cell;
  element.region = CELLREG[cell];
  element.CURVED = cell_curved(cell) && element.ncurved > 0;
  for (int k = 1; k <= corners(); ++k) {
    element.NAB[k] = NABOR[cell][k];
    element.NOD[k] = element.COF[k] = NODIX[cell][k];
    element.SID[k] = SIDIX[cell][k];
  }
  if (dimension == 3) std::ranges::copy(LEGIX[cell], element.LEG.begin());
  element.load_positions(positions, bulges);
  element.values_source = element.coefs_source = nullptr;
}

int CoreMesh::load_node_element(Element& element, int node, int cell) const {
  if (!cell && !NODECELLS[node].empty()) cell = NODECELLS[node][1];
  const int k = cell ? node_position(cell, node) : 0;
  if (!k) Exec_Error("BAD NODECELL");
  load_cell(element, cell);
  element.locator.move_to(vertex_points[k]);
  element.locator.corner = k;
  return cell;
}

}  // namespace quorvex
