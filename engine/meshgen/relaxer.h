#pragma once

#include <span>
#include <vector>

#include "engine/mesh/comp_mesh.h"

namespace quorvex {

/// Moves interior nodes, one at a time, to the minimum of an energy of the heights of their cells:
/// k w^2 + exp(-c w) for a height of w times its target, least at w = 1 and steep towards 0.
class Relaxer {
 public:
  explicit Relaxer(double stiffness = 4);

  double c, k;

  /// Sweeps over the interior nodes of a region (0: of all) until the RMS move, relative to SCALE,
  /// is within the tolerance; at most 20 times. Triangles must lie in the x-y plane.
  void relax2(CompMesh& mesh, int region, double tolerance) { relax<2>(mesh, region, tolerance); }
  void relax3(CompMesh& mesh, int region, double tolerance) { relax<3>(mesh, region, tolerance); }
  void meshmin2(CompMesh& mesh, int node) { meshmin<2>(mesh, node); }
  void meshmin3(CompMesh& mesh, int node) { meshmin<3>(mesh, node); }

 private:
  /// What stays fixed while a node moves: the side opposite it in each of its cells and the
  /// target height over each, before it is cut down to the room that the ring leaves; the other
  /// corners of its cells, each once, in the order met; and the mean target.
  struct Facing {
    std::span<const Row<3>> sides;
    std::span<const double> targets;
    std::span<const int> ring;
    double mean_target;
  };

  template <int Dimension>
  void relax(CompMesh& mesh, int region, double tolerance);
  template <int Dimension>
  void meshmin(CompMesh& mesh, int node);
  /// Appends to `sides_`, `targets_` and `ring_nodes_` what faces the node; returns its mean
  /// target.
  template <int Dimension>
  double list_facing(const CompMesh& mesh, int node);
  /// Moves the node to the minimum for the walls on the sides facing it.
  template <int Dimension>
  void descend(CompMesh& mesh, int node, const Facing& facing);
  /// The walls, the sides facing the node, at the present positions: in `columns_`, with their
  /// targets cut down to the room.
  template <int Dimension>
  void gather_walls(const CompMesh& mesh, const Facing& facing);

  std::vector<Row<3>> sides_;
  std::vector<double> targets_;
  std::vector<int> ring_nodes_;
  /// The positions of the ring's nodes.
  std::vector<DPoint3> ring_;
  /// Per wall, each a column: its unit normal's coordinates (towards the node), its offset, its
  /// sum of squared heights over the ring, and its target.
  std::vector<double> columns_;
  /// Per wall, each a column: the square of its target, the node's height over it relative to
  /// the target, the barrier of that height, and the wall's parts of the energy's slope and
  /// curvature.
  std::vector<double> barriers_;
  /// Per node, the stamp of the last listing that met it.
  std::vector<unsigned> seen_;
  unsigned stamp_ = 0;
};

}  // namespace quorvex
