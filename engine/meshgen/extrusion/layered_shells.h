// The closed shells of the compartments of an extruded domain. Sidewalls are divided vertically by
// the cell size at their foot, growing away from a foot much finer than the plan's cells there;
// surfaces that coincide share their nodes. A wall between two surfaces of different sheets is
// meshed between their chains along it, unrolled into the plane of plan arc length and height.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <vector>

#include "engine/meshgen/extrusion/layered_plan.h"
#include "engine/meshgen/volume/volume_mesher.h"

namespace quorvex {

struct LayeredShells {
  std::vector<CompartmentShell> shells;  ///< in order of compartment number
  std::vector<LayeredFace> faces;        ///< tag t is faces[t - 1]
  /// The target node of each plan point on each surface: surface_nodes[s - 1][point]; 0 at a
  /// point that is not one of the surface's sheet.
  std::vector<std::vector<int>> surface_nodes;
  /// The tag of the face over each triangle of a surface's sheet: triangle_faces[s - 1][t], 0
  /// where there is none.
  std::vector<std::vector<int>> triangle_faces;
  int walls = 0;  ///< sidewall triangles, counted once
  /// The walls, one per plan edge and layer, whose strips hold a triangle of shape below 2e-3
  /// (4 sqrt(3) area / sum of squared sides) and that could be meshed whole instead.
  int sliver_walls = 0;
  /// A wall between two sheets that the plane front could not fill, or whose chains could not be
  /// followed along its plan edge: the shells are not closed.
  bool unfinished = false;
  /// The tags of the walls that stand along a FEATURE inside one compartment, which lies on both
  /// their sides.
  std::vector<int> twin_walls;
  /// The compartments that own patches in their layer but no thickness there, ascending.
  std::vector<int> pinched;
  /// Per shell leg that follows a curved plan edge or a curved surface: the boundary's point
  /// halfway along it.
  std::map<std::pair<int, int>, DPoint3> curved_legs;
  /// The nodes of the vertical lines under the walls, bottom up, by (layer, plan point).
  std::map<std::pair<int, int>, std::vector<int>> verticals;
};

/// Adds the shells' nodes to the target mesh, with their `SCALE`, kind and face, and returns the
/// shells. A node with a leg of the shells longer than four times its plan size takes half its
/// longest leg as its size. A layer of negative thickness where it has cells is the script error
/// "are crossed". Unless `sliver_walls` asks for strips, each of the `sliver_walls` is meshed again
/// whole by the plane front, as one panel with vertical lines at its plan edge's ends only, graded
/// at GROW3 from the sizes of its sides, and then smoothed if asked; where the front cannot mesh
/// the panel, the strips stay.
LayeredShells build_layered_shells(const PlanTriangulation& plan, const ExtrusionView& extrusion,
                                   CompMesh& target, const MeshingContext* context = nullptr,
                                   SliverWalls sliver_walls = SliverWalls::strips);

}  // namespace quorvex
