// Sides that are images of each other: across a periodic map, or across a jump.
#include <algorithm>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/trace.h"
#include "engine/mesh/comp_mesh.h"

namespace quorvex {
namespace {

[[noreturn]] void no_image() { Exec_Error("Failed Periodic/Jump Image Match"); }

/// The map from a side to its image; the identity across a jump.
AffineMap side_transform(const CompMesh& mesh, int side) {
  if (!mesh.domain || mesh.SBDID[side] < 1) return {};
  const BoundaryRecord& record = mesh.domain->boundary_record(mesh.SBDID[side]);
  if (!record.map) return {};
  const periodic& map = mesh.domain->maps[record.map];
  return record.periodic ? map.forward : map.inverse;
}

DPoint3 side_centre(const CompMesh& mesh, int side) {
  DPoint3 sum;
  for (int node : mesh.side_node_list(side))
    if (node) sum += mesh.POS[node];
  return sum / mesh.dimension;
}

void link_images(CompMesh& mesh, int side, int image, MeshFlags flag) {
  for (auto [own, other] : {std::pair{side, image}, {image, side}}) {
    const int cell = mesh.SIDECELLS[own][1];
    mesh.NABOR[cell][mesh.side_position(cell, own)] = -mesh.SIDECELLS[other][1];
    mesh.sideimage[own] = other;
    mesh.SIDEFLAGS[own] |= flag;
  }
}

/// The leg of a side between two of its nodes.
int side_leg(const CompMesh& mesh, int side, int a, int b) {
  const int cell = mesh.SIDECELLS[side][1];
  return mesh.LEGIX[cell][mesh.leg_of_nodes(cell, a, b)];
}

/// Gives the side's second cell a side of its own.
void open_side(CompMesh& mesh, int side) {
  const int cell = std::exchange(mesh.SIDECELLS[side][2], 0), copy = mesh.new_side(cell);
  mesh.SIDIX[cell].replace(side, copy);
  mesh.SIDEFLAGS[copy] = mesh.SIDEFLAGS[side];
  mesh.SIDEKIND[copy] = mesh.SIDEKIND[side];
  mesh.SBDID[copy] = mesh.SBDID[side];
  mesh.SREFNODE[copy] = mesh.SREFNODE[side];
  if (mesh.dimension == 2) mesh.BULGE[copy] = mesh.BULGE[side];
  link_images(mesh, side, copy, SideFlag::jump);
}

/// Takes from `rest` its first cell and the cells linked to it across shared sides, in the order
/// found: each cell's neighbours in the order of its sides.
LVector take_linked_cells(const CompMesh& mesh, LVector& rest) {
  LVector group{rest.pop_front()};
  for (int i = 1; i <= group.size(); ++i)
    for (int nabor : mesh.NABOR[group[i]])
      if (const int at = rest.find(nabor)) {
        group.push(nabor);
        rest.remove_at(at);
      }
  return group;
}

/// Gives each group of linked cells around the node, after the first, a node of its own.
void open_node(CompMesh& mesh, int node, LVector& originals) {
  LVector rest = mesh.NODECELLS[node];
  for (bool first = true; !rest.empty(); first = false) {
    LVector group = take_linked_cells(mesh, rest);
    const int owner = first ? node : mesh.new_node(mesh.POS[node], mesh.NBDID[node]);
    if (!first) originals.push(node);
    mesh.NODEKIND[owner] = mesh.NODEKIND[node];
    mesh.SCALE[owner] = mesh.SCALE[node];
    for (int cell : group) mesh.replace_cell_node(cell, node, owner);
    mesh.NODECELLS[owner] = std::move(group);
  }
}

/// Moves the cells that name other nodes than the leg's first cell to a copy of the leg, which is
/// appended and so has its own turn later.
void open_leg(CompMesh& mesh, int leg) {
  const auto [a, b] = mesh.leg_end_nodes(leg);
  LVector strangers;
  for (int cell : mesh.LEGCELLS[leg])
    if (!mesh.leg_of_nodes(cell, a, b)) strangers.push(cell);
  if (strangers.empty()) return;
  const int copy = mesh.new_leg();
  mesh.LEGFLAGS[copy] = mesh.LEGFLAGS[leg];
  mesh.LEGKIND[copy] = mesh.LEGKIND[leg];
  mesh.LBDID[copy] = mesh.LBDID[leg];
  mesh.LREFNODE[copy] = mesh.LREFNODE[leg];
  mesh.BULGE[copy] = mesh.BULGE[leg];
  for (int cell : strangers) {
    mesh.LEGIX[cell].replace(leg, copy);
    mesh.replace_legcell(leg, cell, 0);
  }
  mesh.LEGCELLS[copy] = std::move(strangers);
}

}  // namespace

void CompMesh::map_periodics() {
  TraceScope trace{"CompMesh::map_periodics"};
  if (dimension < 2 || !sides_valid || !domain || domain->maps.empty()) return;
  std::vector<BoxTree::Item> images;
  LVector declaring;
  for (int side = 1; side <= sides(); ++side) {
    if (!side_live(side) || SBDID[side] < 1) continue;
    const BoundaryRecord& record = domain->boundary_record(SBDID[side]);
    if (record.periodic)
      declaring.push(side);
    else if (record.map)
      images.push_back({box_around(side_centre(*this, side)), side});
  }
  const BoxTree tree{std::move(images)};
  for (int side : declaring) {
    int image = sideimage[side];
    if (!image) {
      const BoundaryRecord& record = domain->boundary_record(SBDID[side]);
      const DPoint3 target = domain->maps[record.map].forward(side_centre(*this, side));
      const double size = norm(POS[side_node_list(side)[1]] - side_centre(*this, side));
      image = tree.minimise(target, 1, std::max(domain->fuzz, 0.01 * size),
                            [&](const auto& item) {
                              return SBDID[item.id] == record.image ? box_distance(item.box, target)
                                                                    : 1e300;
                            })
                  .id;
      if (image < 1 || sideimage[image]) no_image();
    }
    link_images(*this, side, image, SideFlag::periodic);
    images_on = true;
  }
  align_image_refs();
}

void CompMesh::split_jumps() {
  TraceScope trace{"CompMesh::split_jumps"};
  std::vector<bool> on_jump(nodes() + 1);
  const int old_sides = sides(), old_nodes = nodes();
  for (int side = 1; side <= old_sides; ++side) {
    if (!side_live(side) || !SIDECELLS[side][2] || SBDID[side] < 1 ||
        !domain->conditions->tag_holds(domain->boundary_record(SBDID[side]).tag, BcKind::jump))
      continue;
    for (int node : side_node_list(side)) on_jump[node] = true;
    open_side(*this, side);
  }
  if (sides() == old_sides) return;
  images_on = true;

  LVector originals;
  for (int node = 1; node <= old_nodes; ++node)
    if (on_jump[node]) open_node(*this, node, originals);
  for (int leg = 1; leg <= legs(); ++leg)
    if (leg_live(leg)) open_leg(*this, leg);

  const auto follow = [&](int& reference, std::pair<int, int> ends) {
    for (int node : {ends.first, ends.second})
      if (node > old_nodes && originals[node - old_nodes] == reference) reference = node;
  };
  for (int side = 1; side_refs_valid && side <= sides(); ++side)
    follow(SREFNODE[side], side_end_nodes(side));
  for (int leg = 1; leg_refs_valid && leg <= legs(); ++leg)
    follow(LREFNODE[leg], leg_end_nodes(leg));
  align_image_refs();
  ++revision;
}

void CompMesh::order_jump_node_cells() {
  std::vector<bool> done(nodes() + 1);
  for (int side = 1; side <= sides(); ++side) {
    if (!side_live(side) || !(SIDEFLAGS[side] & SideFlag::jump)) continue;
    for (int node : side_node_list(side)) {
      if (!node || done[node]) continue;
      done[node] = true;
      LVector rest = NODECELLS[node];
      std::sort(rest.begin(), rest.end());
      LVector ordered;
      while (!rest.empty())
        for (int cell : take_linked_cells(*this, rest)) ordered.push(cell);
      NODECELLS[node] = std::move(ordered);
    }
  }
}

Row<3> CompMesh::image_nodes(int side) const {
  const Row<3> own = side_node_list(side), other = side_node_list(sideimage[side]);
  if (dimension == 1) return other;
  if (dimension == 2) return {other[2], other[1]};
  // Comparing offsets from the centres keeps the match when a moving mesh has drifted.
  const AffineMap map = side_transform(*this, side);
  const DPoint3 centre = side_centre(*this, side);
  const DPoint3 other_centre = side_centre(*this, sideimage[side]);
  Row<3> best;
  double least = INFINITY;
  for (int k = 1; k <= 3; ++k) {
    const Row<3> trial{other[k], other[prior_corner(k)], other[next_corner(k)]};
    double miss = 0;
    for (int i = 1; i <= 3; ++i)
      miss += norm(map.linear(POS[own[i]] - centre) - (POS[trial[i]] - other_centre));
    if (miss < least) least = miss, best = trial;
  }
  return best;
}

void CompMesh::find_images(FromToPairs& pairs, int side, int image) const {
  if (image < 1 || sideimage[side] != image || sideimage[image] != side) no_image();
  pairs.clear();
  const auto add = [&pairs](const Row<2>& own, const Row<2>& other) {
    for (int slot = 1; slot <= 2; ++slot)
      if (own[slot]) pairs.add(own[slot], other[slot]);
  };
  const Row<3> own = side_node_list(side), other = image_nodes(side);
  for (int k = 1; k <= dimension; ++k) pairs.add(NODECOF[own[k]], NODECOF[other[k]]);
  add(SIDECOF[side], SIDECOF[image]);
  for (int k = 1; legs_valid && k <= 3; ++k)
    add(LEGCOF[side_leg(*this, side, own[k], own[next_corner(k)])],
        LEGCOF[side_leg(*this, image, other[k], other[next_corner(k)])]);
}

FromToPairs CompMesh::image_edges() const {
  FromToPairs pairs;
  for (int side = 1; dimension > 1 && side <= sides(); ++side) {
    const int image = sideimage[side];
    if (image <= side || !side_live(side) || !side_live(image)) continue;
    const Row<3> own = side_node_list(side), other = image_nodes(side);
    if (dimension == 2)
      pairs.add(side, image, (SREFNODE[side] == own[1]) == (SREFNODE[image] == other[1]) ? 1 : -1);
    for (int k = 1; legs_valid && k <= 3; ++k) {
      const int leg = side_leg(*this, side, own[k], own[next_corner(k)]);
      const int twin = side_leg(*this, image, other[k], other[next_corner(k)]);
      pairs.add(leg, twin, (LREFNODE[leg] == own[k]) == (LREFNODE[twin] == other[k]) ? 1 : -1);
    }
  }
  pairs.reduce();
  return pairs;
}

void CompMesh::align_image_refs() {
  const bool plane = dimension == 2;
  if (!(plane ? side_refs_valid : leg_refs_valid)) return;
  for (const FromTo& pair : image_edges()) {
    if (pair.sign > 0) continue;
    const auto [a, b] = plane ? side_end_nodes(pair.to) : leg_end_nodes(pair.to);
    int& reference = (plane ? SREFNODE : LREFNODE)[pair.to];
    reference = reference == a ? b : a;
    if (const int cubic = (plane ? SIDECOF : LEGCOF)[pair.to][2])
      for (DVector* values : linked_values)
        if (cubic <= values->size()) (*values)[cubic] = -(*values)[cubic];
  }
}

void CompMesh::check_periodics() const {
  TraceScope trace{"CompMesh::check_periodics"};
  for (int side = 1; dimension > 1 && side <= sides(); ++side) {
    if (!side_live(side) || SBDID[side] < 1) continue;
    const BoundaryRecord& record = domain->boundary_record(SBDID[side]);
    if (!record.map) continue;
    const int image = sideimage[side], cell = SIDECELLS[side][1];
    bool sound = image && sideimage[image] == side &&
                 NABOR[cell][side_position(cell, side)] == -SIDECELLS[image][1];
    if (sound && !moving) {
      const Row<3> own = side_node_list(side), other = image_nodes(side);
      for (int k = 1; k <= dimension; ++k)
        sound &= domain->maps[record.map].image_match(POS[other[k]], POS[own[k]], record.periodic);
    }
    if (!sound) Exec_Error(format_text("PERIODICS: Bad Mesh (side %d)", side));
  }
}

}  // namespace quorvex
