// The upkeep of a two-dimensional mesh whose nodes move with the solution: the area change of
// each triangle, the swapping of sides between badly shaped pairs, and the removal of nodes whose
// triangles have shrunk away.
#pragma once

#include "baselib/geometry/record_vectors.h"
#include "baselib/vectors/bit_vector.h"
#include "engine/mesh/comp_mesh.h"
#include "engine/mesh/edge_ring.h"
#include "engine/problem/controls.h"

namespace quorvex {

/// Lives for a time-dependent run. The per-cell records follow the cell count on each use.
class MovingMesh2d {
 public:
  explicit MovingMesh2d(CompMesh& mesh) : mesh_(mesh) {}

  /// The mesh velocity: the coefficient vectors of its x and y components (borrowed).
  void set_velocity(const DVector& x, const DVector& y) {
    velocity_x_ = &x;
    velocity_y_ = &y;
  }
  /// Clear MOVEDCELLS at the start of each operation, rather than once per step.
  bool individual_didcell = true;
  /// Swaps happen only while regridding is on.
  bool regrid = true;

  /// Every triangle's shape and rate of area change, and its area change over the step.
  void update_cell_areas(double time_step);
  void update_cell_area_rate(int cell);
  /// Swaps the shared side of neighbour pairs whose shape measure reaches the threshold; region 0
  /// means all. Returns the number of swaps.
  int swap_links_2d(int region, double threshold);
  /// Counts the stretched triangles around which a node could be inserted; changes nothing.
  int insert_nodes_2d(double growth_trigger, double ratio_trigger);
  /// Removes interior nodes whose triangles have shrunk far below their size while their error is
  /// small. Returns the number removed; the mesh still holds them dead.
  int purge_nodes_2d(double merge_threshold, double purge_trigger);
  /// Fills the node's hole with the ring's triangles; `link` is its polygon.
  void remove_node_2d(int node, const EdgeRing& ring, const LVector& link);

  DCircle circles;        ///< CELLCIRCLES
  DVector area_rate;      ///< AREARATE: the rate of change of twice the signed area
  BitVector moved_cells;  ///< MOVEDCELLS: changed by an operation of this step

 private:
  DPoint velocity(int node) const;
  void size_records();

  CompMesh& mesh_;
  const DVector* velocity_x_ = nullptr;
  const DVector* velocity_y_ = nullptr;
};

namespace CompRefine2d {

/// The maintenance of one time step, as the controls select it; only while regridding and only
/// when RECONNECT is positive. Returns the number of changes; a purged mesh is compacted.
int maintain_moving_mesh(MovingMesh2d& moving, CompMesh& mesh, const Controls& controls,
                         double time_step, double merge_threshold);

}  // namespace CompRefine2d
}  // namespace quorvex
