// The mesh on which a problem is solved: a CoreMesh with coefficients, images and ties to its
// domain.
#pragma once

#include <initializer_list>
#include <memory>
#include <vector>

#include "engine/mesh/core_mesh.h"

namespace quorvex {

/// Marks, in `COFKIND`, a coefficient on a jump boundary of a transferred mesh.
inline constexpr std::uint16_t kCofJump = 0x8000;

/// The plain data that a CompMesh adds. Its arrays follow those of `MeshData` in length.
struct CompMeshData {
  /// The coefficients of each entity; 0 where the basis has none, and until they are numbered.
  LVector NODECOF;
  Vector<Row<2>> SIDECOF, LEGCOF, CELLCOF;
  Vector<LayoutEntry> COFKIND;      ///< per coefficient its kind, slot and level; code 0 when dead
  LVector COFID;                    ///< per coefficient its node, side, leg or cell
  const Basis* numbered = nullptr;  ///< the basis that the numbering is for

  DVector SCALE;         ///< per node: the cell size wanted there
  LVector node_images;   ///< per node; see `set_image_pair`
  LVector target_nodes;  ///< per node of a surface mesh: its node in the volume mesh

  DVector MEASURE;                          ///< per cell: its error
  Vector<Vector<std::uint16_t>> SPLITNODE;  ///< per cell: the splits that made it, latest last
  DVector AREAGROWTH;                       ///< per cell of a moving mesh

  /// A moving mesh's positions and bulges at another time; empty until the stepper sets them.
  Vector<DPoint3> POS2, BULGE2;

  LVector joint_nodes;  ///< per domain joint its node
  /// Per domain edge its nodes from joint1 to joint2; valid until the first refinement.
  Vector<LVector> edge_nodes;

  bool scale_on = true;
  bool images_on = true;  ///< it has, or may have, periodic or jump sides
  bool node_images_on = false;
  bool split_recording = false, snapping = false, relaxing = false, area_tracking = false;
  bool CURVEGRID = true, CURVEALL = false;
  double BULGEMIN = 1e-6;
  double total_measure = 0;  ///< what the finished mesh is expected to cover
  double rms_cell_size = 0;
};

class CompMesh : public CoreMesh, public CompMeshData {
 public:
  explicit CompMesh(quorvex::domain* of = nullptr, bool scale = true, bool images = true) {
    domain = of;
    scale_on = scale;
    images_on = images;
  }

  /// The coefficient vectors that follow the numbering through every change of the mesh (borrowed),
  /// and the names and suffixes by which plots and exports know them.
  Vector<DVector*> linked_values;
  Vector<std::string> linked_names, linked_suffixes;
  /// 3D: the mesh of extrusion surface s at s - 1.
  std::vector<std::unique_ptr<CompMesh>> surface_meshes;

  /// Takes everything but the links and the surface meshes.
  void copy_mesh(const CompMesh& source);
  /// Drops all entities and the numbering; bases, switches and links stay.
  void clear_mesh();

  // Coefficients. While they are numbered, every new entity gets its own, with zero values.
  int coefficients() const { return COFKIND.size(); }
  /// Numbers nodes, then sides, legs and interiors, and zeroes the linked vectors. Does nothing
  /// when the mesh is numbered for its basis already.
  void build_coefficients();
  /// Takes the four tables as they stand for the numbering; resizes the linked vectors.
  void adopt_numbering();
  /// After `set_basis`: renumbers, keeping each linked value that both bases have.
  void convert_coefficients();
  /// Compresses the mesh, its coefficients and the linked vectors.
  void mesh_compress();
  /// The coefficient of position `slot` of the basis layout in a cell.
  int cell_coefficient(int cell, int slot) const;
  /// The layout positions of the entities in an `EntityMask` up to an order; returns their count.
  int dof_slots(LVector& slots, unsigned mask, int order_limit = 3) const;
  /// The point of a layout position: the same in space for all cells that share the coefficient.
  LocalCoord dof_coords(int slot, int cell) const;
  /// Whether side (2D) or leg (3D) k runs against its reference node in this cell.
  bool edge_reversed(int cell, int k) const;
  void side_coefs(LVector& list, int cell, int k) const;
  void leg_coefs(LVector& list, int cell, int k) const;
  /// Turns a field's values at `dof_coords` into its coefficients, in the cells of one material
  /// (0: all). The other entries are left as they are.
  void convert_to_power_basis(int material, DVector& values) const;

  // Curved cells.
  /// Bends the sides (2D) on curved edges onto them. Does nothing for geometry order 1.
  void curve_cells();
  /// Takes the bulges as set: drops the negligible ones, flags what is curved, and flattens the
  /// cells whose Jacobian would come close to zero. Sides or legs tied by a pair are flattened
  /// together, as images are, so that shapes made to match keep matching.
  void finish_bulges(const FromToPairs& ties = {});

  // Images.
  /// Pairs the sides on periodic edges (2D) or faces (3D) with their images.
  void map_periodics();
  void map_3d_periodics() { map_periodics(); }
  /// Opens the mesh along the boundaries that carry a jump condition. Needs the side lists.
  void split_jumps();
  /// Lists the cells around each node of a jump side in the order that `split_jumps` leaves
  /// them, given the cells in ascending order as a mesh read from a file has them. Refinement
  /// visits the cells in that order, so a mesh read back is then refined as the one it was saved
  /// from.
  void order_jump_node_cells();
  /// Makes the reference nodes of image sides and legs correspond, adjusting the linked values.
  void align_image_refs();
  /// The nodes of the image side that correspond to `side_node_list(side)`.
  Row<3> image_nodes(int side) const;
  /// Sets `pairs` to (coefficient of the side, coefficient of its image) for all of them.
  void find_images(FromToPairs& pairs, int side, int image) const;
  void check_periodics() const;
  bool is_image_pair(int a, int b) const {
    return node_images_on && node_images[a] == b && node_images[b] == a;
  }
  void set_image_pair(int a, int b) {
    node_images_on = true;
    node_images[a] = b;
    node_images[b] = a;
  }

  // Ties to the domain.
  /// Rebuilds `edge_nodes` from the sides (2D) or legs (3D) on each edge.
  void build_enodelist();
  void clear_bdry_lists();
  /// Sets every cell's material from its compartment.
  void set_materials();
  /// The edge along which the nodes are neighbours: a chord between two nodes of an edge is not on
  /// it. Found from the side (3D: leg) lists when they are valid, else from `edge_nodes`.
  int shared_bdid2(int a, int b) const override;

  bool may_split2(int n1, int n2) const override;
  void presplit2(int a, int b, int n1, int n2, int m) override;

  // What the solution keeps across splits and merges. A split quarters the halves' error measure,
  // as a bisection quarters the error of a linear interpolant.
  static constexpr double kSplitMeasureFactor = 0.25;
  /// The record of the part that a leg bisection cuts from a tetrahedron: it has the far end of
  /// the leg at corner 1 and the new node at corner 2.
  static constexpr int kCutHalfRecord = 1 * 16 + 2;
  /// Records on the cell's `SPLITNODE` stack that a split gave it the node at corner `low`, with
  /// `high` telling which part of the split it is.
  void push_splitnode(int cell, int high, int low) {
    if (split_recording) SPLITNODE[cell].push(static_cast<std::uint16_t>(high * 16 + low));
  }
  void presplit1(int cell) override;
  void postsplit1(int a, int l) override;
  void premerge1(int kept, int removed) override;
  void postmerge1(int kept, int removed) override;
  void postsplit2(int a, Row<3> row_a, int b, Row<3> row_b, int f, int d) override;
  void link_split_images2() override;
  void premerge2(int a, int b, int c, int d) override;
  void postmerge2(int node, int a, Row<3> row_a, int b, Row<3> row_b, int c, int d) override;
  void presplit3(const LegRing& ring, int n1, int n2, int m) override;
  void postsplit3(int a, Row<4> row, unsigned mask_a, int made, unsigned mask_made,
                  int position) override;
  void link_split_images3() override;
  void premerge3(const LVector& kept, const LVector& removed) override;
  void postmerge3(int kept, unsigned mask, int removed, int pair) override;
  /// Keeps cells that are about to be remade, with their fields, as the sources of `refill_cell`.
  void hold_cells(const LVector& cells);
  /// Refits the coefficients of the entities in the mask of a remade cell, so that the fields keep
  /// the values that the held cells gave them.
  void refill_cell(int cell, unsigned mask);
  /// After the image leg of the one just split was split too, links the halves that face each
  /// other: those of the split trace's left list with those of its right list.
  void link_image_pairs3();
  /// The nodes of the image face, across the cell's face k, that match n1 and n2 (0 where none
  /// does). False when the face has no image.
  bool image_face_nodes3(int n1, int n2, int& m1, int& m2, int cell, int k) const;

  void resize_nodes(int count) override;
  void resize_cells(int count) override;
  void resize_sides(int count) override;
  void resize_legs(int count) override;
  int new_node(DPoint3 point, int id = 0) override;
  int new_cell(int region) override;
  int new_side(int cell = 0, int other_cell = 0) override;
  int new_leg(int cell = 0, int other_cell = 0) override;
  void kill_node(int node) override;
  void kill_side(int side) override;
  void kill_leg(int leg) override;
  void clear_cell(int cell) override;
  void node_compress(LVector& map) override;
  void move_node(int from, int to) override;
  void move_cell(int from, int to) override;
  void move_side(int from, int to) override;
  void move_leg(int from, int to) override;
  void load_cell_at(Element& element, int cell, const Vector<DPoint3>& positions,
                    const Vector<DPoint3>& bulges) const override;
  std::optional<std::string> mesh_fault(int mask) const override;

 private:
  /// Where a point of a merged cell takes its values from.
  enum class Source { localize, inside_or_nearest };
  /// Recomputes the coefficients of the cell's entities in the mask so that the fields keep the
  /// values they had in the source elements at the entities' nodal points.
  void transfer_values(int cell, unsigned mask, ListView<int> sources, Source search);
  void transfer_values(int cell, unsigned mask, std::initializer_list<int> sources, Source search) {
    transfer_values(cell, mask, ListView<int>(sources), search);
  }
  void load_refine_element(int index, int cell, bool with_values);

  std::vector<Element> refine_elements_;
  LVector transfer_slots_, held_sources_;
  DVector2 transfer_targets_;

  void snap_to_edge(int a, int b, int n1, int n2, int m);
  int chain_edge(int a, int b) const;
  void add_coefficients(EntityKind kind, int id);
  void kill_coefficient(int coefficient);
  /// The pairs of sides (2D) or legs (3D) that are images of each other, reduced to classes; the
  /// sign is negative where a member's reference node does not correspond to its root's.
  FromToPairs image_edges() const;
  template <class Visit>
  void for_each_coefficient(const Basis& of, Visit visit);
};

namespace compmesh2d {
inline void map_2d_periodics(CompMesh& mesh) { mesh.map_periodics(); }
}  // namespace compmesh2d

}  // namespace quorvex
