// Cutting segments, triangles and tetrahedra in two, and joining the halves again. These operations
// know nothing of solutions: the mesh's hooks carry those along. Nothing is renumbered.
#pragma once

#include "engine/mesh/core_mesh.h"

namespace quorvex {

class CompMesh;

namespace CoreRefine {

/// The number of live cells whose value is above the split limit or below the merge limit.
int count_splits(const CoreMesh& mesh, const DVector& values, double split_limit,
                 double merge_limit);
/// Bisects a segment and returns the new node.
int split_cell1(CoreMesh& mesh, int cell);
/// Joins the two segments at a node.
void merge_cell1(CoreMesh& mesh, int node);

}  // namespace CoreRefine

namespace CoreRefine2d {

/// Corner k of a triangle, then the ends of side k.
constexpr Row<3> rotation(int k) { return {{k, next_corner(k), prior_corner(k)}}; }

/// The side to bisect: the longest, or one nearly as long that is shared with the preferred
/// neighbour. 0 when that is a boundary side and those are not allowed.
int longest2(const CoreMesh& mesh, int cell, int preferred, bool boundary_allowed);

/// Bisects the cell's longest side, after as many neighbours as conformity needs, and the image of
/// that side too. Returns the new node, or 0 when the cell could not be split.
int subdivide2(CoreMesh& mesh, int cell, bool boundary_allowed);

struct Split {
  int node;
  int from_a, from_b;  ///< the new cells
};
/// Bisects side k of a, which is side kb of b unless b is 0.
Split split_cell2(CoreMesh& mesh, int a, int k, int b, int kb);
/// Bisects the side between two nodes; 0 when it has one cell only.
int split_side2(CoreMesh& mesh, int n1, int n2);
/// Cuts a triangle in three about a node. For meshes without side lists or coefficients.
void insert_node2(CoreMesh& mesh, int cell, int node);

/// Undo the bisection that made the node. Its cell list must be (a, b, from_b, from_a) of that
/// bisection, or (from_a, a) on a boundary.
void merge_quad2(CoreMesh& mesh, int node);
void merge_pair2(CoreMesh& mesh, int node);

}  // namespace CoreRefine2d

namespace CoreRefine3d {

/// The corners of a tetrahedron from corner i, then j, that keep its orientation.
Row<4> pair_row(int i, int j);
/// For each leg of the cell seen through the row, its number in the cell's own numbering.
Row<6> leg_row(const Row<4>& row);

/// Raises "SplitNest Overflow" when no level is left.
void enter_split_nest(CoreMesh& mesh);
void leave_split_nest(CoreMesh& mesh);
/// Fills the ring with the tetrahedra around the leg (n1, n2). Returns 1 for a closed ring,
/// 1 - c for c open chains, -1 when no cell has both nodes.
int leg_ring(CoreMesh& mesh, LegRing& ring, int n1, int n2);
/// Bisects the cell's longest leg, after its ring cells' own longest legs while the nesting allows.
/// Returns the new node, or 0 when the leg has three or more chains of cells.
int subdivide3(CoreMesh& mesh, int cell, bool link_images);
/// Bisects every tetrahedron of the ring at the current depth, which is that of the leg (n1, n2).
int split_cell3(CoreMesh& mesh, int n1, int n2);
/// Bisects the leg between two nodes, images left alone.
int split_leg3(CoreMesh& mesh, int n1, int n2);
/// Cuts a tetrahedron into four about a node inside it. For meshes without side lists.
void split_tet4(CoreMesh& mesh, int cell, int node);
/// Undoes one leg bisection: removed[i] was cut from kept[i]. Returns the number of pairs.
int merge_pairs3(CompMesh& mesh, const LVector& kept, const LVector& removed);

}  // namespace CoreRefine3d
}  // namespace quorvex
