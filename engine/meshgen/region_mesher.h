// Fills the regions of a plane domain, or of one surface of an extrusion, with triangles.
#pragma once

#include "engine/meshgen/local_spacing.h"

namespace quorvex {

/// The mesh must hold the nodes of its domain's joints and edges, with their chains and SCALE.
class RegionMesher {
 public:
  /// `surface` is 0 for a plane domain.
  RegionMesher(const MeshingContext& context, CompMesh& mesh, int surface = 0);

  /// Makes the cells of a region that copies the surface below, in place of the front.
  std::function<void(int region)> align_sheet;

  /// Meshes every region, takes in the fixed points and checks the result. False after a failure,
  /// which has been reported, or a stop.
  bool meshgen(const std::string& name);
  /// Improves the finished mesh by a `RelaxKind`.
  void relax(int kind);

 private:
  bool mesh_region(int region, const std::string& name, MeshProgress& progress);
  double expected_area() const;
  void show_outline(int region) const;
  void show_finished(int region) const;
  void check_open_sides() const;
  void insert_fixed_points();
  bool check_nodes() const;

  const MeshingContext& context_;
  CompMesh& mesh_;
  const domain& domain_;
  int surface_;
  /// Per region, at its number - 1.
  std::vector<LocalSpacing> spacings_;
  std::vector<LVector> edges_, fixed_points_;
};

namespace compmesh2d {

/// Meshes a plane domain whose boundary nodes have been laid, and finishes the mesh with its side
/// lists, curved cells and images.
bool newmesh2(const MeshingContext& context, CompMesh& mesh, const std::string& title, int order,
              int geometry_order);

}  // namespace compmesh2d
}  // namespace quorvex
