// The nodes on the joints and edges of a domain of one or two dimensions.
#pragma once

#include <functional>
#include <vector>

#include "engine/mesh/comp_mesh.h"

namespace quorvex {

/// The distances, ends included, that cut a length into at least `least` pieces of about the size
/// wanted along it. More than `most` pieces is a script error at `where`.
std::vector<double> divide_length(double length, const std::function<double(double)>& size_at,
                                  int least, int most, const TextLoc& where);

namespace compmesh1d {

/// A node for each live joint of the mesh's domain; those without edges are its fixed points.
void joint_nodes(CompMesh& mesh);
/// The chain of nodes along each live edge, spaced by the domain's size field, and their SCALE.
void grid_edges(CompMesh& mesh, int cell_limit);
/// Finishes a one-dimensional mesh, whose cells are the sides of the chains.
void oned_cells(CompMesh& mesh);

}  // namespace compmesh1d
}  // namespace quorvex
