// The joints and edges of a layered domain. Each lies on one plan joint or plan edge, lifted onto
// a surface, or stands vertically at a plan joint through a layer. Where surfaces coincide all
// along it, one record stands for all of them and lists them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <vector>

#include "engine/domain/domain.h"
#include "engine/meshgen/extrusion/layered_plan.h"

namespace quorvex {

/// What the builder asks of the extrusion over the patches of the plan's layout.
struct LayeredJointView {
  int surfaces = 2;
  /// The region that gives a surface its height and conditions over a patch.
  std::function<int(int surface, int patch)> surface_owner;
  /// The compartment that fills a patch in a layer, thickness aside; 0 where there is none.
  std::function<int(int layer, int patch)> compartment;
  /// Whether a FEATURE present on the surface runs along the plan edge; may be unset.
  std::function<bool(int surface, int edge)> feature_on;
  double tz = 1e-9;  ///< heights closer than this coincide
  /// A periodic extrusion: the bottom surface is mapped onto the top, face for face.
  bool periodic_ends = false;
};

/// A node of the shells that lies on a joint or an edge of the layered domain.
struct NodeOnBoundary {
  int node = 0;
  std::uint8_t kind = NodeKind::joint;
  int id = 0;
};

/// A node point given with a height inside a layer: a joint of no surface.
struct InnerJoint {
  int plan_joint = 0;
  int compartment = 0;
};

struct LayeredJoints {
  /// The shell nodes on the new joints and edges; the others lie inside a face.
  std::vector<NodeOnBoundary> nodes;
  /// The joint of each inner node point, by its plan joint.
  std::map<int, int> inner_joints;
};

/// Makes one face of the surface faces that meet across plan edges that are no edges of their
/// surface, renumbering the faces of `meshed` and the tags of the target's cells and face nodes.
/// Renumbers `meshed.triangle_faces` too. It changes no cell, so it may follow the filling of the
/// shells.
void join_surface_faces(LayeredMeshing& meshed, const domain& plan,
                        const PlanTriangulation& triangulation, const LayeredJointView& view,
                        CompMesh& target);

/// Adds the joints and edges to a layered domain whose compartments and faces are made, and fills
/// the cross lists: the joints' edges, regions and surfaces, the edges' faces and regions, the
/// faces' edges, the compartments' signed faces, and the loops, which keep their plan numbers and
/// list their edges surface by surface.
///
/// A surface edge stands on plan edge e on surface s when the owner of s, or the compartment of a
/// layer beside s, differs across e, when a wall of a layer beside s stands on e, or when e is a
/// feature present on s; one that bounds no face is kept, but is not live. Where a layer thins out
/// to nothing inside a patch, the line across which the faces of a surface change is an edge too,
/// one for each plan segment of it, and the plan edges that it meets are cut there. A vertical
/// edge stands at each plan joint where a wall ends, unless the layer has no thickness there. The
/// joints are the ends of those edges, the node points on surfaces, and the inner node points.
/// `shells` holds the nodes that `meshed` names. Joints, edges and cross lists made before are
/// replaced.
LayeredJoints add_layered_joints(domain& layered, const domain& plan,
                                 const PlanTriangulation& triangulation,
                                 const LayeredMeshing& meshed, const LayeredJointView& view,
                                 const CompMesh& shells, const std::vector<InnerJoint>& inner);

}  // namespace quorvex
