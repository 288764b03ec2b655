// The volumes inside an OBJ surface: one compartment per object, one named face per group.
#pragma once

#include "engine/exchange/obj_reader.h"
#include "engine/meshgen/mesh_drivers.h"

namespace quorvex {

namespace ReadOBJ {

/// The triangles of one region's surface, as the volume mesher's front.
struct FrontMesh {
  std::vector<DPoint3> position;
  std::vector<double> size;              ///< the local mesh size at each node
  std::vector<std::vector<int>> faces;   ///< per node, the faces of the triangles that use it
  std::vector<std::array<int, 3>> cell;  ///< 0-based nodes, turned to face into the region
  std::vector<int> cell_face;            ///< the face (group) of each triangle
  /// The triangle of another region that covers the same place: region (0 none) and triangle.
  std::vector<std::pair<int, int>> match;
};

/// Points closer than this fraction of the domain's size are one.
inline constexpr double kSamePoint = 1e-6;

/// The front of region `region`: the triangles of its groups, their vertices merged within
/// `tolerance`, and the sizes at its nodes (the root mean square of the distances to the nodes
/// of the triangles around).
FrontMesh build_frontmesh(const OBJData& record, int region, double tolerance);

/// Matches triangles of different regions that lie on each other, makes sizes agree there, grades
/// them by `growth` and splits triangle edges longer than 1.5 times the mean size of their
/// triangle, keeping the surfaces that two regions share alike. Where a split would cut a
/// neighbour across a side that is not its longest and spoil its shape, the neighbour's longest
/// edge is split first, in whichever of the two regions on the edge the neighbour lies. A split
/// of an edge of three regions is an execution error.
void refine_frontmeshes(std::vector<FrontMesh>& fronts, double growth, double tolerance,
                        JobView* progress = nullptr);

/// Remeshes fronts as the file gives them, for surfaces on which `refine_frontmeshes` leaves
/// needles: splitting the long edges of thin triangles keeps their angles. The triangles of each
/// group that lie in one plane are made Delaunay there by flipping the sides between them, each
/// node's size is capped at twice its shortest side and graded by `growth`, and then each pass of
/// splits is followed by flips and by smoothing of the nodes whose triangles all lie in one plane.
/// The surface stays the same point set with the same groups, and what another region shares is
/// neither flipped nor moved. Returns the number of flips, or 0 where the fronts are not fit for
/// a fill: they came to hold more than `most_triangles`, or a side no longer than `tolerance`.
int flip_frontmeshes(std::vector<FrontMesh>& fronts, double growth, double tolerance,
                     std::size_t most_triangles, JobView* progress = nullptr);

/// Builds the domain from the record, meshes every region and makes the edges where faces meet.
/// The record's regions and faces were named by the script reader.
void grid3dCAD(ProblemMeshing& meshing, const OBJData& record);

}  // namespace ReadOBJ

}  // namespace quorvex
