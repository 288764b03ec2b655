// Cutting segments and triangles in two, and joining the halves again. These operations know
// nothing of solutions: the mesh's hooks carry those along. Nothing is renumbered.
#pragma once

#include "engine/mesh/core_mesh.h"

namespace quorvex {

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
}  // namespace quorvex
