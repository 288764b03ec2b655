#pragma once

#include "engine/domain/implicit_surface.h"
#include "engine/meshgen/meshing_context.h"

namespace quorvex {

/// The cell size wanted within one region of a plane or a surface. It grows away from the boundary
/// nodes, up to a bound, and is cut down by the surface's curvature and by the mesh controls.
class LocalSpacing {
 public:
  LocalSpacing() = default;
  /// A plane without mesh controls, or with a limit that is a function of position.
  LocalSpacing(const MeshingContext& context, double max_spacing, ScalarField limit = {});
  LocalSpacing(const MeshingContext& context, double max_spacing, const Region& region);

  /// The rate at which the size grows away from the boundary; GROW2 unless set.
  void set_growth(double growth) { growth_ = growth; }
  /// Takes the positions and the SCALE of the nodes from which the size grows.
  void set_boundary(const CompMesh& mesh, const LVector& nodes);
  const ImplicitSurface& surface() const { return surface_; }

  double bspace_feature(const DPoint3& point) const;
  /// The end of a walk over the surface, along a unit direction, that covers one cell size.
  DPoint3 integrate_scale(const DPoint3& start, const DPoint3& direction, double start_size) const;

 private:
  double graded(const DPoint3& point, double bound) const;
  /// The mean distance of the two nearest boundary nodes.
  double clearance(const DPoint3& point) const;

  double max_spacing_ = 0;
  double growth_ = 0;
  double curvature_angle_ = 0;  ///< radians; 0 where curvature sets no limit
  ScalarField limit_;
  ImplicitSurface surface_;
  BoxTree sizes_, places_;
};

}  // namespace quorvex
