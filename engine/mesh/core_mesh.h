// The topology and geometry of a mesh, and the operations that know nothing of solutions.
#pragma once

#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "engine/mesh/finder.h"
#include "engine/mesh/mesh_data.h"

namespace quorvex {

/// Old numbers to new ones after a compression; 0 for what was dropped.
struct MeshMaps {
  LVector nodes, cells, sides, legs;
};

/// Selects the entities of a cell for `CompMesh::dof_slots`.
namespace EntityMask {
constexpr unsigned node(int k) { return 1U << (k - 1); }
constexpr unsigned side(int k) { return 0x10U << (k - 1); }
constexpr unsigned leg(int k) { return 0x100U << (k - 1); }
inline constexpr unsigned interior = 0x4000, all = 0xffff;
}  // namespace EntityMask

/// Masks of `CoreMesh::check_mesh`.
inline constexpr int kCheckRanges = 0, kCheckAll = 383;

/// The pieces of a periodic or jump boundary that a split has made, kept until their images are
/// split too.
struct SplitTrace {
  /// Cell A kept its number and cell B was cut from it; the sides are local numbers.
  struct Pair {
    int a_cell, a_side, b_cell, b_side;
  };
  std::vector<Pair> left, right;
  Row<2> left_leg, right_leg;

  void set_pair(int a_cell, int a_side, int b_cell, int b_side) {
    left = {{a_cell, a_side, b_cell, b_side}};
  }
  void add_pair(int a_cell, int a_side, int b_cell, int b_side) {
    left.push_back({a_cell, a_side, b_cell, b_side});
  }
  void set_left_leg(int from, int to) { left_leg = {from, to}; }
  void shift() {
    right = std::exchange(left, {});
    right_leg = std::exchange(left_leg, {});
  }
};

/// The tetrahedra around one leg, in ring order; a 0 in every list separates two open chains.
struct LegRing {
  LVector cells;
  LVector legs;      ///< the leg's local number in each cell
  LVector next_at;   ///< the corner whose opposite face leads to the next cell
  LVector prior_at;  ///< the corner whose opposite face leads to the previous cell
  LVector partners;  ///< filled by the merge tests
  void clear() {
    cells.clear();
    legs.clear();
    next_at.clear();
    prior_at.clear();
    partners.clear();
  }
  void push(int cell, int leg, int next, int prior) {
    cells.push(cell);
    legs.push(leg);
    next_at.push(next);
    prior_at.push(prior);
  }
};

/// Appending may move the arrays: hold no reference into them across a `new_` operation. Const
/// operations use no scratch of the mesh and may run on several threads.
///
/// A subclass with arrays of its own overrides the `resize_` and `move_` operations; creation and
/// compression go through those.
class CoreMesh : public MeshData {
 public:
  CoreMesh() = default;
  CoreMesh(const CoreMesh&) = delete;
  CoreMesh& operator=(const CoreMesh&) = delete;
  virtual ~CoreMesh() = default;

  quorvex::finder finder{*this};
  /// Rises whenever cells are made, killed or renumbered, and in `mesh_bounds`.
  long revision = 0;
  Element work_element;  ///< for the thread that edits the mesh
  SplitTrace split_trace;
  /// Nested leg bisections: one ring per level, level 0 unused.
  static constexpr int kSplitNestLimit = 20;
  std::array<LegRing, kSplitNestLimit + 1> split_nest;
  int split_depth = 0;
  /// Up to this depth a leg's ring cells are first refined along their own longest legs.
  int split_nest_refine = 2;
  /// Lets the owner stop a long operation by throwing.
  std::function<void()> interrupt_test;

  /// Order 0 means 3. The geometry order is at most 2. Changes no numbering.
  void set_basis(int new_dimension, int solution_order, int new_geometry_order);
  /// Takes the other mesh's arrays, bases and switches.
  void copy_topology(const CoreMesh& source);

  // Making and killing. Entries added by `resize_` are zero, hence dead.
  virtual void resize_nodes(int count);
  virtual void resize_cells(int count);
  virtual void resize_sides(int count);
  virtual void resize_legs(int count);
  /// Makes room for that many of each, keeping the counts, so that making them one at a time
  /// moves no array. A capacity is then what growing to that count would have left.
  void reserve(int node_count, int cell_count, int side_count = 0, int leg_count = 0);
  /// An interior node with that `NBDID`.
  virtual int new_node(DPoint3 point, int id = 0);
  /// With empty rows.
  virtual int new_cell(int region);
  virtual int new_side(int cell = 0, int other_cell = 0);
  virtual int new_leg(int cell = 0, int other_cell = 0);
  /// These also enter the cell in its nodes' lists and add its measure to `measure_so_far`.
  int new_cell1(int a, int b, int region);
  int new_cell2(int a, int b, int c, int region);
  int new_cell3(int a, int b, int c, int d, int region);
  /// The lowest of the first `count` nodes (0: all) within the tolerance of the point on each axis,
  /// else a new node. Nodes that have moved since `mesh_bounds` or a compression may be missed.
  int node_at(const DPoint3& point, int count, double tolerance);
  /// The same among the nodes of one `NodeKind` and id, which a new node gets.
  int boundary_node_at(int kind, const DPoint3& point, int id, const DPoint3& box, int count);
  int joint_node_at(const DPoint3& point, int id, const DPoint3& box, int count = 0) {
    return boundary_node_at(NodeKind::joint, point, id, box, count);
  }
  int edge_node_at(const DPoint3& point, int id, const DPoint3& box, int count = 0) {
    return boundary_node_at(NodeKind::edge, point, id, box, count);
  }
  int face_node_at(const DPoint3& point, int id, const DPoint3& box, int count = 0) {
    return boundary_node_at(NodeKind::face, point, id, box, count);
  }
  virtual void kill_node(int node);
  virtual void kill_side(int side);
  virtual void kill_leg(int leg);
  /// Takes the cell out of every list and neighbour row that still names it, and kills it.
  virtual void clear_cell(int cell);
  /// Also kills the nodes, sides and legs that are left without cells.
  void delete_cell(int cell);

  // Editing lists and rows. An absent entry is ignored unless noted.
  void new_nodecell(int node, int cell);
  void new_nodecell2(int node, int cell, int other_cell);
  void remove_nodecell(int node, int cell);
  /// Replaces a cell in the node's list; its absence is an internal error.
  void fix_nodecell(int node, int old_cell, int cell);
  /// Moves the first of the node's cells to the end.
  void rotate_nodecells(int node);
  /// Adds a cell that the side does not have yet; a third is an internal error.
  void add_sidecell(int side, int cell);
  /// Cell 0 removes the old one.
  void replace_sidecell(int side, int old_cell, int cell);
  void add_legcell(int leg, int cell);
  void replace_legcell(int leg, int old_cell, int cell);
  /// Sets those corners, or neighbours, for which a positive number is given.
  void set_cell_nodes(int cell, int a, int b, int c, int d = 0);
  void set_nabors(int cell, int a, int b, int c, int d = 0);
  /// Returns the corner replaced, or 0.
  int replace_cell_node(int cell, int old_node, int node) {
    return NODIX[cell].replace(old_node, node);
  }
  void replace_nabor(int cell, int old_nabor, int nabor) { NABOR[cell].replace(old_nabor, nabor); }
  /// `entry` is a neighbour entry: 0 does nothing, and a negative one has the negated numbers
  /// patched in the image cell. A missing link is an internal error.
  void patch_nabor(int entry, int old_nabor, int nabor);
  void set_cell_side_bdid(int cell, int k, int id);
  /// Sets the cell's boundary flag from its sides and its curved flag from its sides or legs.
  void refresh_cell_flags(int cell);

  // Queries; 0 means none.
  int node_position(int cell, int node) const { return NODIX[cell].find(node); }
  int nabor_position(int cell, int entry) const { return NABOR[cell].find(entry); }
  int side_position(int cell, int side) const { return SIDIX[cell].find(side); }
  /// The local number that side k of the cell has in its neighbour or image.
  int facing_side(int cell, int k) const;
  int cell_side_bdid(int cell, int k) const {
    return sides_valid && SIDIX[cell][k] ? SBDID[SIDIX[cell][k]] : 0;
  }
  /// The nodes of side k, in the direction of the cell's boundary (`kFaceCorners` in 3D).
  Row<3> side_nodes(int cell, int k) const {
    const Row<4>& row = NODIX[cell];
    if (dimension == 1) return {row[3 - k]};
    if (dimension == 2) return {row[next_corner(k)], row[prior_corner(k)]};
    return {row[kFaceCorners[k][0]], row[kFaceCorners[k][1]], row[kFaceCorners[k][2]]};
  }
  /// The same as the side's first cell sees them; zeros when it has none.
  Row<3> side_node_list(int side) const;
  /// The ends of side k of a triangle or leg k of a tetrahedron.
  std::pair<int, int> side_nodes2(int cell, int k) const {
    return {NODIX[cell][kEdgeCorners[k].first], NODIX[cell][kEdgeCorners[k].second]};
  }
  std::pair<int, int> leg_nodes3(int cell, int k) const { return side_nodes2(cell, k); }
  std::pair<int, int> side_end_nodes(int side) const;
  std::pair<int, int> leg_end_nodes(int leg) const;
  /// The side of a triangle that runs from a to b, or that joins them either way.
  int side_of_edge(int cell, int a, int b) const;
  int side_of_nodes(int cell, int a, int b) const;
  /// The face, or the leg, of a tetrahedron with these nodes in any order.
  int face_of_nodes(int cell, int a, int b, int c) const;
  int leg_of_nodes(int cell, int a, int b) const {
    return kLegOfCorners[node_position(cell, a)][node_position(cell, b)];
  }
  /// The side whose corners are at the points, in any order.
  int match_side_points(int cell, ListView<DPoint3> points, double tolerance) const;
  /// The first, or the last, of a's cells that has the other nodes too.
  int shared_cell(int a, int b) const;
  int latest_shared_cell(int a, int b) const;
  int shared_cell3(int a, int b, int c) const;
  /// Returns their count.
  int shared_cells(LVector& list, int a, int b) const;
  /// The other corners of all cells around the node, repeats kept.
  void node_neighbors(int node, LVector& list) const;
  /// The other corners of the triangles around the node, each once, in the order of its cell list.
  void node_link_edges(LVector& list, int node) const;
  /// The sides that join the node to each of the others.
  void spoke_sides(LVector& list, int node, const LVector& others) const;
  /// A side at the node, other than `previous`, with that boundary id.
  int next_boundary_side(int node, int id, int previous) const;
  /// The domain edge, or face, on which the nodes all lie.
  virtual int shared_bdid2(int a, int b) const;
  virtual int shared_bdid3(int a, int b, int c) const;
  int shared_face2(int a, int b) const;
  /// Side k with its corners and legs; leg k with its ends.
  unsigned side_entity_mask(int k) const;
  static unsigned leg_entity_mask(int k);

  /// Sorts the triangles around a node counter-clockwise, an open fan from its clockwise end.
  /// Returns their count, or -1 when they form several fans (each is then sorted).
  int order_nodecells(int node);
  /// Rotates the node's cells until the first and the last differ in their key, if any two do.
  void rotate_ring(int node, const LVector& key_of_cell);

  // Geometry.
  double side_length(int cell, int k) const;
  /// Of the straight cell; signed, except for a segment or a triangle in a higher space.
  double straight_measure(int cell) const;
  /// Curved cells are honoured; without coordinates, the centroid.
  DPoint3 cell_point(int cell, const LocalCoord& at) const;
  DPoint3 cell_point(int cell) const { return cell_point(cell, centroid_points[dimension]); }
  /// The area coordinates of the point in a straight triangle; returns the smallest.
  double triangle_inside(int cell, const DPoint3& point, LocalCoord& at) const;
  /// Recomputes `bounds`. Call it after moving nodes: it also renews the finder.
  void mesh_bounds();

  /// Binds the element to the mesh's bases when need be and loads the cell, with the positions and
  /// bulges given. Its COF holds the nodes, where the basis is linear.
  virtual void load_cell_at(Element& element, int cell, const Vector<DPoint3>& positions,
                            const Vector<DPoint3>& bulges) const;
  void load_cell(Element& element, int cell) const { load_cell_at(element, cell, POS, BULGE); }
  /// Loads the given cell (0: the node's first) with the locator at the node; returns the cell.
  int load_node_element(Element& element, int node, int cell = 0) const;
  /// Walks from the start cell towards the point and asks the finder when the walk is blocked.
  /// Returns the cell, in which the element is left; else the negated cell that it is left in.
  int walk_locate(const DPoint3& point, int start_cell, Element& element, double tolerance) const;

  // Lists.
  /// Links the live cells that share a side; negative entries are kept.
  void resolve_nabors();
  /// Relinks the cells around one node. Where more than two triangles of a front share a side,
  /// each takes the one at the smallest dihedral angle.
  void naborize_around(int node);
  /// Numbers the sides afresh, in cell order, from NABOR.
  void build_side_lists(bool references);
  /// Numbers the legs afresh; their kinds come from the sides, so build those first.
  void build_leg_lists(bool references);
  /// Gives every side (2D) or leg (3D) that lacks a reference node the lower of its ends.
  void supply_references();

  // Compression keeps the order and trusts the live flags. Sides and legs without a live cell are
  // dropped; live nodes without cells are kept.
  virtual void cell_compress(LVector& map);
  virtual void node_compress(LVector& map);
  virtual void compress(MeshMaps& maps);
  void compress_unmapped();
  virtual void move_node(int from, int to);
  virtual void move_cell(int from, int to);
  virtual void move_side(int from, int to);
  virtual void move_leg(int from, int to);

  /// While it lives, compression renumbers a list of nodes; dropped nodes become 0.
  class NodeWatch {
   public:
    NodeWatch(CoreMesh& mesh, LVector& list) : mesh_(mesh), list_(list) {
      mesh.watched_.push_back(&list);
    }
    NodeWatch(const NodeWatch&) = delete;
    NodeWatch& operator=(const NodeWatch&) = delete;
    ~NodeWatch() { std::erase(mesh_.watched_, &list_); }

   private:
    CoreMesh& mesh_;
    LVector& list_;
  };
  [[nodiscard]] NodeWatch watch_nodes(LVector& list) { return {*this, list}; }

  /// Cuts each cell into order^dimension straight ones and makes the bases linear. The first child
  /// keeps its parent's number. Without `links` the cut mesh keeps only its cells, nodes and node
  /// lists: no neighbours, sides or legs, as for a copy that is only written out.
  void linearize(const Basis& by, bool links = true);

  /// With `kCheckRanges` only that references are in range, else all that `MeshData` promises.
  /// A fault is the internal error "<label>: Bad Mesh (<kind> <number>)".
  void check_mesh(std::string_view label, int mask) const;
  /// The first fault that `check_mesh` would raise, as "Bad Mesh (<kind> <number>)": for a mesh
  /// read from a file, whose faults are the file's and not internal.
  virtual std::optional<std::string> mesh_fault(int mask) const;
  void print(std::FILE* file, std::string_view title) const;
  // Hooks around the operations of core_refine.h. A row lists a triangle's corners from the one
  // opposite the side that is split or joined. A pre-hook sees the new node, but the old cells.
  virtual void presplit1(int /*cell*/) {}
  virtual void postsplit1(int /*a*/, int /*l*/) {}
  virtual void premerge1(int /*kept*/, int /*removed*/) {}
  virtual void postmerge1(int /*kept*/, int /*removed*/) {}
  /// Whether `subdivide2` may bisect the side between these nodes.
  virtual bool may_split2(int /*n1*/, int /*n2*/) const { return true; }
  /// b is 0 where a is split alone.
  virtual void presplit2(int /*a*/, int /*b*/, int /*n1*/, int /*n2*/, int /*m*/) {}
  virtual void postsplit2(int /*a*/, Row<3> /*row_a*/, int /*b*/, Row<3> /*row_b*/, int /*f*/,
                          int /*d*/) {}
  virtual void link_split_images2() {}
  virtual void premerge2(int /*a*/, int /*b*/, int /*c*/, int /*d*/) {}
  virtual void postmerge2(int /*node*/, int /*a*/, Row<3> /*row_a*/, int /*b*/, Row<3> /*row_b*/,
                          int /*c*/, int /*d*/) {}
  /// Before the ring at the current split depth is bisected at m, which exists already.
  virtual void presplit3(const LegRing& /*ring*/, int /*n1*/, int /*n2*/, int /*m*/) {}
  /// After ring cell `position`, a, kept the end at corner row[1] and has m at row[2]; `made` has
  /// the other end at corner 1 and m at corner 2. The masks (`EntityMask`) name what changed.
  virtual void postsplit3(int /*a*/, Row<4> /*row*/, unsigned /*mask_a*/, int /*made*/,
                          unsigned /*mask_made*/, int /*position*/) {}
  virtual void link_split_images3() {}
  virtual void premerge3(const LVector& /*kept*/, const LVector& /*removed*/) {}
  virtual void postmerge3(int /*kept*/, unsigned /*mask*/, int /*removed*/, int /*pair*/) {}
  /// The longest leg of a tetrahedron, bulges included; one nearly as long between the two nodes,
  /// when n1 is given, is preferred.
  int longest3(int cell, int n1, int n2) const;

  void test_interrupt() const {
    if (interrupt_test) interrupt_test();
  }

 protected:
  /// Sets the kind and id of a new side, side k of the cell.
  virtual void Infer_Sbdid(int side, int cell, int k);
  /// Tells, after `linearize`, the parent of every cell.
  virtual void map_linear_cells(const LVector& /*parents*/) {}
  virtual void mesh_summary(std::FILE* file) const;
  /// Further columns of the printed tables; number 0 asks for their heading.
  virtual void print_node_extra(std::FILE* /*file*/, int /*node*/) const {}
  virtual void print_cell_extra(std::FILE* /*file*/, int /*cell*/) const {}

 private:
  int add_cell(const Row<4>& cell_nodes, int region);
  int find_nabor(int cell, int k, bool opposed_only) const;
  void side_compress(LVector& map);
  void leg_compress(LVector& map);

  PointIndex node_index_;
  std::vector<LVector*> watched_;
};

namespace CoreMesh1d {
inline void resolve_nabors1(CoreMesh& mesh) { mesh.resolve_nabors(); }
}  // namespace CoreMesh1d

namespace CoreMesh2d {
inline void resolve_nabors2(CoreMesh& mesh) { mesh.resolve_nabors(); }
inline void naborize2(CoreMesh& mesh, int node) { mesh.naborize_around(node); }
/// Swaps the side that is side k of one triangle and side `nabor_k` of the other: (A, t, u) and
/// (h, u, t) become (A, h, u) and (h, A, t). Side lists, when valid, follow.
void flip_diagonal(CoreMesh& mesh, int cell, int k, int nabor, int nabor_k);
/// Whether the point, seen along the triangle's normal, is inside it or within the tolerance.
bool point_in_triangle(const DPoint3& a, const DPoint3& b, const DPoint3& c, const DPoint3& point,
                       double tolerance);
}  // namespace CoreMesh2d

namespace CoreMesh3d {
inline void resolve_nabors3(CoreMesh& mesh) { mesh.resolve_nabors(); }
inline double tet_volume(const DPoint3& a, const DPoint3& b, const DPoint3& c, const DPoint3& d) {
  return dot(cross(b - a, c - a), d - a) / 6;
}
}  // namespace CoreMesh3d

}  // namespace quorvex
