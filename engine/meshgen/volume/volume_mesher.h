// Fills a closed shell of triangles with tetrahedra. This is the whole interface of the folder.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "engine/meshgen/meshing_context.h"

namespace quorvex {

/// Which surface of its layer a triangle lies on.
enum class SheetSide : char { none, lower, upper };

struct ShellFace {
  /// Target nodes, in the order that makes (P2 - P1) x (P3 - P1) point INTO the compartment.
  std::array<int, 3> nodes;
  int tag;  ///< the domain face; positive
  /// Where a thin layer's lower and upper triangles stand on the same x and y, their prisms are
  /// filled directly. Leave `none` on sidewalls and on imported shells.
  SheetSide sheet = SheetSide::none;
};

/// The boundary of one compartment. It may have several components and cavities, and may touch
/// itself at nodes and edges. A wall with the compartment on both sides is listed once each way;
/// patches pinched to no thickness are left out. The `SCALE` of every node must be set.
struct CompartmentShell {
  int region = 1;                   ///< `CELLREG` of the new cells and `NBDID` of the new nodes
  int layer = 0, shown_region = 1;  ///< for messages
  std::vector<ShellFace> faces;
  std::vector<int> pending;  ///< target nodes strictly inside, which the mesh must contain
  double max_spacing = 1e36;
  /// The least of the compartment's mesh controls at a point; may be empty.
  std::function<double(const DPoint3&)> size_limit{};
  bool imported = false;  ///< from an OBJ file: TUNNELOBJ applies
};

/// How far the mesher had to go to close the front.
enum class Closure { failed, front, centre_node, regrown, restarted };

struct FillResult {
  Closure closure = Closure::failed;
  int cells = 0;
  double least_quality = 0, mean_quality = 0;  ///< 1 for a regular tetrahedron
  explicit operator bool() const { return closure != Closure::failed; }
};

/// The volume enclosed by a shell whose triangles face inwards; the measure of a closed shell's
/// faces, for checks.
double shell_volume(const CompMesh& mesh, const CompartmentShell& shell);

/// Appends positive tetrahedra that fill the shell exactly, improved when RELAX is on, with their
/// `FACETAGS` and their nodes' `NODECELLS` and `SCALE`; `NABOR` is left to `resolve_nabors`. The
/// mesh must have dimension 3. No existing node is moved, killed or renumbered, and no shell
/// triangle is split. On failure the mesh is untouched, and "Mesh Construction Has Failed" has been
/// reported and the stop level raised: the caller only has to give up.
FillResult fill_compartment(const MeshingContext& context, CompMesh& mesh,
                            const CompartmentShell& shell, MeshProgress* progress = nullptr);

}  // namespace quorvex
