// The mesh on which a plot is drawn: segments along a path, or counter-clockwise triangles. `POS`
// holds plot coordinates; values are evaluated at the reference positions, in the reference cells.
#pragma once

#include <memory>

#include "engine/mesh/core_mesh.h"

namespace quorvex {

/// The values of `PlotMesh::ENDMARK`, which `Drawing::broken_curve` reads.
namespace PathMark {
inline constexpr std::uint8_t inner = 1, start = 2, end = 3;
}

/// A finished one has no dead entries, and the nodes and cells of a path are in path order.
class PlotMesh : public CoreMesh {
 public:
  /// With linear bases. The domain is borrowed.
  PlotMesh(int mesh_dimension, quorvex::domain* of);

  int nregions = 0, nmaterials = 0;  ///< of the domain, for colouring

  Vector<DPoint3> REFPOS;  ///< per node: its point in the problem's space
  LVector REFCELL;         ///< per cell: the computational cell that holds it
  BVector REFSIDE;         ///< per cell: the side of that cell on which it lies; 0 inside
  // Per node of a path; empty otherwise.
  BVector ENDMARK;
  /// While `DOKMAP`, per node: the computational cell that holds it, and that cell's region.
  bool DOKMAP = false;
  LVector KMAP, RMAP;

  /// Sets `DOKMAP` and sizes the two maps.
  void keep_maps();

  /// The trapezoidal integral of nodal values over true lengths or areas in the problem's space.
  double plot_integrate(const DVector& values) const;
  /// Gives each material its own nodes. Triangles of different materials stay linked by negative
  /// neighbour entries.
  void replicate2();
  /// Deletes the triangles that do not meet the box.
  void trimbox(const DRect& box);
  /// Makes every node's position its reference position.
  void sync_refpos() { REFPOS = POS; }
  /// Appends a cell that lies in a cell of the source, whose region and material it takes. Where
  /// the source is itself a plot mesh, the caller corrects `REFCELL`.
  int add_cell_in(const MeshData& source, int source_cell, const Row<4>& cell_nodes);

  void resize_nodes(int count) override;
  void resize_cells(int count) override;
  void move_node(int from, int to) override;
  void move_cell(int from, int to) override;
  void postsplit1(int a, int l) override;
  void presplit2(int a, int b, int n1, int n2, int m) override;
  void postsplit2(int a, Row<3> row_a, int b, Row<3> row_b, int f, int d) override;
  void presplit3(const LegRing& ring, int n1, int n2, int m) override;
  void postsplit3(int a, Row<4> row, unsigned mask_a, int made, unsigned mask_made,
                  int position) override;
  /// Nodes on the same domain entity, by their kinds and ids alone.
  int shared_bdid2(int a, int b) const override;
  int shared_bdid3(int a, int b, int c) const override;

 protected:
  /// The builders set the boundary ids.
  void Infer_Sbdid(int, int, int) override {}
  void map_linear_cells(const LVector& parents) override;
  void mesh_summary(std::FILE* file) const override;
  void print_node_extra(std::FILE* file, int node) const override;
  void print_cell_extra(std::FILE* file, int cell) const override;

 private:
  void inherit_reference(int cell, int parent);
  /// The reference position of a node made between two others.
  void place_new_node(int node, int n1, int n2);

  int split_[3]{};  ///< the ends of the side that the split under way bisects, and its node
};

/// Copies the listed cells (null: all live ones) with their nodes, sides and legs, in the source's
/// order and with its bases. Periodic and jump links are dropped, except in one dimension.
std::unique_ptr<PlotMesh> copy_pmesh(const CoreMesh& source, const LVector* cells = nullptr);

}  // namespace quorvex
