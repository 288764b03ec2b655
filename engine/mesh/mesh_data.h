// The arrays of a mesh of segments, triangles or tetrahedra. Everything is numbered from 1.
//
// In a finished mesh:
// - segments have corner 1 at the smaller x, triangles are counter-clockwise, tetrahedra positive;
// - side k is opposite corner k (in 1D it is the other end node); the sides of a triangle and the
//   legs of a tetrahedron run as `kEdgeCorners` lists them;
// - NABOR is mutual, and negative exactly across a jump or a periodic side, where each cell has its
//   own side and the two name each other in `sideimage`; periodic ends in 1D keep 0;
// - a side without a neighbour has a boundary id.
// Dead entries may remain between compressions: loops must skip them.
#pragma once

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <string>

#include "baselib/vectors/real_vector.h"
#include "engine/domain/domain.h"
#include "engine/element/basis.h"

namespace quorvex {

/// A cell's or a side's numbers, indexed from 1; unused entries are 0.
template <int N>
struct Row {
  std::array<int, N> items{};

  int& operator[](int k) {
    assert(k >= 1 && k <= N);
    return items[k - 1];
  }
  int operator[](int k) const {
    assert(k >= 1 && k <= N);
    return items[k - 1];
  }
  /// The position of a non-zero value; 0 when it is absent.
  int find(int value) const {
    for (int k = 0; k < N && value != 0; ++k)
      if (items[k] == value) return k + 1;
    return 0;
  }
  /// Returns the position replaced; 0 when the value is absent.
  int replace(int value, int by) {
    const int k = find(value);
    if (k) items[k - 1] = by;
    return k;
  }
  auto begin() { return items.begin(); }
  auto end() { return items.end(); }
  auto begin() const { return items.begin(); }
  auto end() const { return items.end(); }
  bool operator==(const Row&) const = default;
};

/// Sets the length of each array; entries beyond its old length are zero. An array too short
/// grows by the containers' rule for appending, so that making entities one at a time moves
/// each array only a bounded number of times per entity.
template <class... Arrays>
void resize_zeroed(int length, Arrays&... arrays) {
  const auto resize = [length](auto& array) {
    const int old_length = array.size();
    const int room = array.capacity();
    array.resize(length, length > room ? std::max(length, storage::grown(room, Growth{})) : 0);
    for (int i = old_length + 1; i <= length; ++i) array[i] = {};
  };
  (resize(arrays), ...);
}

using MeshFlags = std::uint16_t;

namespace NodeFlag {
inline constexpr MeshFlags live = 1, point_contact = 8;
}
namespace CellFlag {
inline constexpr MeshFlags live = 1;
inline constexpr MeshFlags boundary = 2;  ///< one of its sides has a boundary id
inline constexpr MeshFlags split = 4, merged = 8, curved = 0x10, constraint = 0x20;
inline constexpr MeshFlags condition = 0x80, jump = 0x100;
/// What a cell passes on to one that is cut from it.
inline constexpr MeshFlags inherited = boundary | curved | condition | jump;
}  // namespace CellFlag
namespace SideFlag {
inline constexpr MeshFlags live = 1, value = 2, natural = 4, other_value = 8, jump = 0x10;
inline constexpr MeshFlags periodic = 0x20, curved = 0x40, plot_seam = 0x80;
}  // namespace SideFlag
namespace LegFlag = SideFlag;

/// The corners of face k of a tetrahedron, counter-clockwise seen from outside.
inline constexpr std::array<std::array<int, 3>, 5> kFaceCorners{
    {{}, {2, 3, 4}, {1, 4, 3}, {1, 2, 4}, {1, 3, 2}}};
/// The leg that joins two corners of a tetrahedron.
inline constexpr int kLegOfCorners[5][5]{
    {}, {0, 0, 3, 2, 4}, {0, 3, 0, 1, 5}, {0, 2, 1, 0, 6}, {0, 4, 5, 6, 0}};
/// The corners of a triangle after and before corner k: the ends of side k.
constexpr int next_corner(int k) { return k % 3 + 1; }
constexpr int prior_corner(int k) { return (k + 1) % 3 + 1; }

/// The arrays of one kind of entity always have the same length; change it only through the
/// `resize_` and `new_` operations of `CoreMesh`.
struct MeshData {
  Vector<DPoint3> POS;
  Vector<MeshFlags> NODEFLAGS;
  BVector NODEKIND;  ///< `NodeKind`
  LVector NBDID;     ///< the joint, edge or face; of an interior node the region
  Vector<LVector> NODECELLS;

  Vector<Row<4>> NODIX, NABOR, SIDIX;
  Vector<Row<6>> LEGIX;
  Vector<Row<4>> FACETAGS;  ///< the domain face on which each side lies, until sides are numbered
  Vector<MeshFlags> CELLFLAGS;
  LVector CELLREG, CELLMAT;

  Vector<Row<2>> SIDECELLS;  ///< the second is 0 on the outside
  Vector<MeshFlags> SIDEFLAGS;
  BVector SIDEKIND;  ///< 0 inside a compartment, else the dimension
  LVector SBDID;     ///< the joint, edge or face
  LVector SREFNODE;  ///< 2D: the end from which its cubic function runs
  LVector sideimage;

  Vector<LVector> LEGCELLS;
  Vector<MeshFlags> LEGFLAGS;
  BVector LEGKIND;  ///< `NodeKind`: interior, edge or face
  LVector LBDID;
  LVector LREFNODE;

  /// Per side (2D) or leg (3D): the offset of its midpoint from that of its chord.
  Vector<DPoint3> BULGE;

  int dimension = 0;
  int space_dimension = 0;
  const Basis* basis = &basis_record(0);
  const Basis* xbasis = &basis_record(0);  ///< of the geometry
  const Basis* linear_basis = &basis_record(0);
  bool sides_valid = false, side_refs_valid = false, legs_valid = false, leg_refs_valid = false;
  bool face_tags_on = false;
  bool moving = false;  ///< its nodes move with the solution
  int dead_nodes = 0, dead_cells = 0;
  Bounds bounds;
  double measure_so_far = 0;  ///< of the cells made by `new_cell1`, `new_cell2` and `new_cell3`
  int overlay_marker = 0;     ///< a node that has gathered absurdly many cells
  std::string name;
  quorvex::domain* domain = nullptr;  ///< borrowed

  // Counts, dead entries included.
  int nodes() const { return POS.size(); }
  int cells() const { return NODIX.size(); }
  int sides() const { return SIDECELLS.size(); }
  int legs() const { return LEGCELLS.size(); }
  /// The corners of a cell, which has as many sides.
  int corners() const { return dimension + 1; }
  int order() const { return basis->Ord; }
  int geometry_order() const { return xbasis->Ord; }
  int live_cells() const { return cells() - dead_cells; }
  int live_nodes() const { return nodes() - dead_nodes; }

  bool node_live(int node) const { return NODEFLAGS[node] & NodeFlag::live; }
  bool cell_live(int cell) const { return CELLFLAGS[cell] & CellFlag::live; }
  bool side_live(int side) const { return SIDEFLAGS[side] & SideFlag::live; }
  bool leg_live(int leg) const { return LEGFLAGS[leg] & LegFlag::live; }
  bool cell_curved(int cell) const { return CELLFLAGS[cell] & CellFlag::curved; }
  const DPoint3& corner(int cell, int k) const { return POS[NODIX[cell][k]]; }
};

}  // namespace quorvex
