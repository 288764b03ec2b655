// Keeping the two sides of a periodic or jump boundary conforming when a cell on one of them is
// split: the image side, or leg, is split too and the halves are linked crosswise.
#include <algorithm>

#include "baselib/geometry/cell_quality.h"
#include "baselib/runtime/errors.h"
#include "engine/mesh/comp_mesh.h"
#include "engine/mesh/core_refine.h"

namespace quorvex {
namespace {

/// Links two cells across their faces as images of each other.
void link_as_images(CompMesh& mesh, int a, int a_side, int b, int b_side) {
  mesh.NABOR[a][a_side] = -b;
  mesh.NABOR[b][b_side] = -a;
  if (!mesh.sides_valid) return;
  const int s = mesh.SIDIX[a][a_side], t = mesh.SIDIX[b][b_side];
  mesh.sideimage[s] = t;
  mesh.sideimage[t] = s;
}

/// Gives a side its reference node. The cubic function of a side is odd about its midpoint, so
/// where the reference end changes its coefficient changes sign, and the field stays as it was.
void set_side_reference(CompMesh& mesh, int side, int node) {
  if (mesh.SREFNODE[side] == node) return;
  mesh.SREFNODE[side] = node;
  for (int coefficient : mesh.SIDECOF[side])
    if (coefficient && mesh.COFKIND[coefficient].level() == 3)
      for (DVector* values : mesh.linked_values) (*values)[coefficient] = -(*values)[coefficient];
}

}  // namespace

void CompMesh::link_split_images2() {
  if (split_trace.left.empty() || split_trace.right.empty()) return;
  const SplitTrace::Pair left = split_trace.left.front(), right = split_trace.right.front();
  link_as_images(*this, left.a_cell, left.a_side, right.b_cell, right.b_side);
  link_as_images(*this, left.b_cell, left.b_side, right.a_cell, right.a_side);
  if (sides_valid && side_refs_valid) {
    // The outer ends of the four halves, which correspond across the boundary.
    const auto outer_end = [&](int cell, int k, int at) {
      set_side_reference(*this, SIDIX[cell][k], NODIX[cell][CoreRefine2d::rotation(k)[at]]);
    };
    outer_end(left.a_cell, left.a_side, 2);
    outer_end(left.b_cell, left.b_side, 3);
    outer_end(right.a_cell, right.a_side, 2);
    outer_end(right.b_cell, right.a_side, 3);
  }

  // A split image side can leave a sliver behind it; bisect the worse half once more.
  const auto ratio = [&](int cell) {
    return CircleRecord{corner(cell, 1), corner(cell, 2), corner(cell, 3)}.ratio;
  };
  const int worse = ratio(left.b_cell) > ratio(left.a_cell) ? left.b_cell : left.a_cell;
  if (ratio(worse) <= 5.0) return;
  const int node = NODIX[left.a_cell][CoreRefine2d::rotation(left.a_side)[3]];
  const int k = node_position(worse, node);
  if (k == 0) return;
  const int side = sides_valid ? SIDIX[worse][k] : 0;
  if (side && SIDEFLAGS[side] & (SideFlag::jump | SideFlag::periodic)) return;
  split_trace.left.clear();
  split_trace.right.clear();
  CoreRefine2d::subdivide2(*this, worse, false);
}

bool CompMesh::image_face_nodes3(int n1, int n2, int& m1, int& m2, int cell, int k) const {
  m1 = m2 = 0;
  const int image = -NABOR[cell][k];
  if (image <= 0) return false;
  int image_face = 0;
  for (int j = 1; j <= 4; ++j)
    if (NABOR[image][j] == -cell) image_face = j;
  if (image_face == 0) return false;

  const periodic* map = nullptr;
  int direction = 0;
  if (domain) {
    const int own_id = cell_side_bdid(cell, k), image_id = cell_side_bdid(image, image_face);
    const BoundaryRecord* own = own_id > 0 ? &domain->boundary_record(own_id) : nullptr;
    const BoundaryRecord* other = image_id > 0 ? &domain->boundary_record(image_id) : nullptr;
    if (own && own->periodic && own->map > 0) {
      map = &domain->maps[own->map];
      direction = 1;
    } else if (other && other->periodic && other->map > 0) {
      map = &domain->maps[other->map];
    }
  }
  const double tolerance =
      domain && domain->position_tolerance > 0 ? domain->position_tolerance : 1e-9 * bounds.largest;
  for (int g : side_nodes(image, image_face)) {
    if (g == 0) continue;
    const auto matches = [&](int n) {
      return map ? map->image_match(POS[g], POS[n], direction) : norm(POS[g] - POS[n]) < tolerance;
    };
    if (matches(n1)) m1 = g;
    if (matches(n2)) m2 = g;
  }
  return true;
}

void CompMesh::link_split_images3() {
  if (split_trace.left.empty()) return;
  // A leg where periodic faces meet has several images. Its whole orbit is split, each member
  // once, and then every piece of a face is linked with the piece that faces it.
  struct Member {
    int n1, n2;
    std::vector<SplitTrace::Pair> pieces;
  };
  std::vector<Member> orbit{{split_trace.left_leg[1], split_trace.left_leg[2], split_trace.left}};
  const auto in_orbit = [&](int a, int b) {
    return std::ranges::any_of(orbit, [&](const Member& member) {
      return (member.n1 == a && member.n2 == b) || (member.n1 == b && member.n2 == a);
    });
  };
  for (std::size_t i = 0; i < orbit.size(); ++i)
    for (std::size_t j = 0; j < orbit[i].pieces.size(); ++j) {
      const Member member = orbit[i];
      const SplitTrace::Pair& piece = member.pieces[j];
      int d = 0, e = 0;
      if (!image_face_nodes3(member.n1, member.n2, d, e, piece.a_cell, piece.a_side)) continue;
      if (d == 0) d = member.n1;
      if (e == 0) e = member.n2;
      if (in_orbit(d, e)) continue;
      LegRing& ring = split_nest[split_depth];
      if (CoreRefine3d::leg_ring(*this, ring, d, e) < 0 && ring.cells.empty()) continue;
      split_trace.shift();
      CoreRefine3d::split_cell3(*this, d, e);
      orbit.push_back({d, e, split_trace.left});
    }
  for (const Member& member : orbit)
    for (const SplitTrace::Pair& piece : member.pieces)
      for (const Member& other : orbit)
        for (const SplitTrace::Pair& facing : other.pieces)
          if (&piece != &facing && NABOR[piece.a_cell][piece.a_side] == -facing.a_cell &&
              NABOR[facing.a_cell][facing.a_side] == -piece.a_cell)
            link_as_images(*this, piece.b_cell, piece.b_side, facing.b_cell, facing.b_side);
}

void CompMesh::link_image_pairs3() {
  const auto& left = split_trace.left;
  const auto& right = split_trace.right;
  if (left.size() != right.size()) Exec_Error("Unmatchable Split Image");
  for (const SplitTrace::Pair& pair : left) {
    if (NODIX[pair.b_cell][1] != split_trace.left_leg[2]) Exec_Error("BAD NPL2");
    for (const SplitTrace::Pair& other : right)
      if (NABOR[pair.a_cell][pair.a_side] == -other.a_cell) {
        link_as_images(*this, pair.b_cell, pair.b_side, other.b_cell, other.b_side);
        break;
      }
  }
}

}  // namespace quorvex
