// The closed shells of the compartments of an extruded domain, built on one plan triangulation
// that every surface copies. Sidewalls stand on the plan segments between compartments and are
// divided vertically by the cell size at their foot; surfaces that coincide share their nodes.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "engine/domain/records.h"
#include "engine/meshgen/volume/volume_mesher.h"

namespace quorvex {

/// A triangulation of the plan, numbered from 0.
struct PlanTriangulation {
  std::vector<DPoint3> points;     ///< z is ignored
  std::vector<double> scale;       ///< the cell size wanted at each point
  std::vector<std::uint8_t> kind;  ///< `NodeKind` in plan: interior, joint or edge
  std::vector<std::array<int, 3>> triangles;
  std::vector<int> patch;  ///< per triangle its plan region, from 1
  /// The plan edge under the segment between two points; 0 when there is none.
  std::function<int(int a, int b)> edge_of;
};

/// What the shell builder asks of the extrusion. Surfaces are numbered 1 to `surfaces` bottom up;
/// layer l lies between surfaces l and l + 1.
struct ExtrusionView {
  int surfaces = 2;
  /// The height of a surface over a point of a patch.
  std::function<double(int surface, int patch, const DPoint3& point)> height;
  /// The compartment that fills a patch in a layer; 0 where the layer has no cells there.
  std::function<int(int layer, int patch)> compartment;
  double tz = 1e-9;  ///< heights closer than this coincide
};

/// A face of the layered domain that shell triangles carry as their tag.
struct LayeredFace {
  FaceShape shape = FaceShape::surface;
  int level = 0;  ///< the lowest surface it lies on, or a sidewall's layer
  int base = 0;   ///< the plan region of a surface face, the plan edge of a sidewall
  bool operator==(const LayeredFace&) const = default;
};

struct LayeredShells {
  std::vector<CompartmentShell> shells;  ///< in order of compartment number
  std::vector<LayeredFace> faces;        ///< tag t is faces[t - 1]
  /// The target node of each plan point on each surface: surface_nodes[s - 1][point].
  std::vector<std::vector<int>> surface_nodes;
  int walls = 0;  ///< sidewall triangles, counted once
};

/// Adds the shells' nodes to the target mesh, with their `SCALE`, kind and face, and returns the
/// shells. A layer of negative thickness where it has cells is the script error "are crossed".
LayeredShells build_layered_shells(const PlanTriangulation& plan, const ExtrusionView& extrusion,
                                   CompMesh& target);

/// The volume enclosed by a shell whose triangles face inwards; the measure of a closed shell's
/// faces, for checks.
double shell_volume(const CompMesh& mesh, const CompartmentShell& shell);

}  // namespace quorvex
