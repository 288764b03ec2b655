// The advancing front that fills one closed shell of triangles with tetrahedra.
#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numbers>
#include <queue>
#include <set>
#include <unordered_map>
#include <vector>

#include "baselib/geometry/planes.h"
#include "engine/domain/box_tree.h"
#include "engine/meshgen/loose_tree.h"
#include "engine/meshgen/volume/grown_size_tree.h"
#include "engine/meshgen/volume/volume_mesher.h"

namespace quorvex {

/// Buckets points into at most 50^3 boxes. A box is named by its index from 0.
class BoxGrid {
 public:
  static constexpr double kMaxBoxes = 125000;

  BoxGrid() = default;
  /// The box size grows from `size` until there are no more than `kMaxBoxes` boxes.
  BoxGrid(const DPoint3& low, const DPoint3& high, double size);

  bool empty() const { return boxes_.empty(); }
  double box_size() const { return size_; }
  /// A point outside the grid belongs to the nearest box.
  int box_of(const DPoint3& point) const;
  DPoint3 centre(int box) const;
  /// Whether the point lies in the box `box_of` gives, not merely nearest to it.
  bool holds(const DPoint3& point) const;
  int box_count() const { return static_cast<int>(boxes_.size()); }
  /// The most boxes along one axis.
  int longest_axis() const { return std::max({counts_[0], counts_[1], counts_[2]}); }
  /// The indexes of the point's box, and the least and greatest of the boxes within `radius`.
  struct Block {
    int centre[3], lo[3], hi[3];
  };
  Block block_around(const DPoint3& point, int radius) const;
  /// The boxes that hold the points of a box of space; its centre is its low corner.
  Block block_over(const DRect3& box) const;
  /// A box of space that holds every point whose box lies in the block, and a little more.
  DRect3 block_bounds(const Block& block) const;
  /// The box's indexes along the three axes.
  std::array<int, 3> indexes(int box) const {
    return {box % counts_[0], box / counts_[0] % counts_[1], box / (counts_[0] * counts_[1])};
  }
  /// Whether the box with these indexes lies in the block.
  static bool in_block(const Block& block, const std::array<int, 3>& at) {
    return at[0] >= block.lo[0] && at[0] <= block.hi[0] && at[1] >= block.lo[1] &&
           at[1] <= block.hi[1] && at[2] >= block.lo[2] && at[2] <= block.hi[2];
  }
  /// Whether the box lies in the block.
  bool in_block(const Block& block, int box) const { return in_block(block, indexes(box)); }
  /// Calls `visit`(box) for each box of the block, in the order in which `gather` lists them.
  template <class Visit>
  void for_block(const Block& block, Visit visit) const {
    for (int k = block.lo[2]; k <= block.hi[2]; ++k)
      for (int j = block.lo[1]; j <= block.hi[1]; ++j)
        for (int i = block.lo[0]; i <= block.hi[0]; ++i)
          visit((k * counts_[1] + j) * counts_[0] + i);
  }
  /// The boxes within `radius` boxes of the point's, appended to the list once each.
  void gather(const DPoint3& point, int radius, std::vector<int>& list);
  /// For each box, the least number of boxes between it and a box holding an item, counted as
  /// `block_around` counts its radius; -1 for all when no box holds one.
  std::vector<int> item_distances() const;
  void insert(int box, int item) { boxes_[box].push_back(item); }
  void remove(int box, int item);
  const std::vector<int>& items(int box) const { return boxes_[box]; }
  void clear() { boxes_.clear(); }

 private:
  DPoint3 low_{};
  double size_ = 1;
  int counts_[3] = {1, 1, 1};
  std::vector<std::vector<int>> boxes_;
  std::vector<unsigned> stamps_;
  unsigned stamp_ = 0;
};

/// The box of the points within `radius` of a point, and a little more for rounding; all space
/// when the radius is not finite.
inline DRect3 query_box(const DPoint3& p, double radius) {
  if (!std::isfinite(radius))
    return {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL, HUGE_VAL, HUGE_VAL, HUGE_VAL};
  const double size = std::max({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
  const double r = radius * (1 + 1e-9) + 1e-9 * size;
  return box_around(p, r);
}

/// One front per shell: the front's nodes stand for nodes of the target mesh; several front nodes
/// may stand for one where the shell touches itself. Every face's normal, (P2 - P1) x (P3 - P1),
/// points into the part of the compartment not filled yet.
class NodeFront3D : private TurnablePicture {
 public:
  /// `size_factor` scales the sizes of the shell's nodes as the interior sizes see them.
  NodeFront3D(const MeshingContext& context, CompMesh& mesh, const CompartmentShell& shell,
              double size_factor, bool sheet_links);
  ~NodeFront3D() override;
  NodeFront3D(const NodeFront3D&) = delete;
  NodeFront3D& operator=(const NodeFront3D&) = delete;

  /// Copies the shell into the front and splits nodes where several fans of faces meet.
  void activate();
  /// Gives every node its size and buckets the nodes; `growfront3` does it first.
  void prepare();
  /// Grows until the front closes. False when it stays open, has passed through itself or has
  /// spent its budget.
  bool growfront3(MeshProgress* progress);
  /// Growth ends, as open, once the node advances that the front tries, less two for each cell
  /// it makes, added to `spent`, pass `limit`. The fronts over one compartment share it: a front
  /// between surface triangles far thinner than its cells can go on making a few cells at every
  /// pass, each of which tries all its nodes, for hours, while a large front that closes pays for
  /// its tries with its cells. The front faces that its ray searches look at, less a hundred
  /// for each cell that its advances make, added to `examined` when that is given, may not pass
  /// `examine_limit` either; that one ends a pass at once. Over walls of needle triangles, boxed
  /// along their whole length, each try looks at most of the shell.
  void share_budget(long long& spent, long long limit, long long* examined = nullptr,
                    long long examine_limit = 0) {
    spent_ = &spent;
    budget_ = limit;
    examined_ = examined;
    examine_limit_ = examine_limit;
  }
  bool out_of_budget() const { return (spent_ && *spent_ > budget_) || searches_spent(); }
  /// Fills each remaining cavity from the point deepest inside it, when that point sees all of its
  /// faces. False when a cavity is left.
  bool fill_centres();

  /// Draws the live front into the job's mesher drawing, when it has one, with the message in a
  /// corner; then pauses with the message when asked or when DEBUG LINKHALT is set. A run
  /// without dialogs only logs it. While it waits the user may turn the picture.
  void show_front(const std::string& message, bool pause);
  /// The same about one front node: its links and neighbours' numbers and, once growth has
  /// begun, its advance vector; and so about a `second` node too, when given, with its advance
  /// direction. Pauses when forced or with LINKHALT.
  void show_node(int node, const std::string& message, bool force, int second = 0);
  /// The same about a link a-d across the side b-c, as of a taco (a, b, c) / (b, d, c): the
  /// links from a and d to b and c, and b-c when asked, with a-d highlighted.
  void show_link(int a, int b, int c, int d, const std::string& message, bool draw_bc, bool force);
  /// Draws the last picture again, from the view that it has now; never pauses.
  void redraw_shell();
  /// From now on the mesher's messages, and its pauses, only go to the job's debug file: for the
  /// repairs of a front that would not close.
  void quieten() { quiet_ = true; }
  /// From now on `pull_apart` also refuses a move that leaves a front node inside a cell at the
  /// node. A coarse shell about a fine one then closes, but fronts over thin strips can stall, so
  /// only the last attempt on a shell from a file asks for it.
  void guard_moves() { guard_moves_ = true; }

  /// The size wanted at a point: grown from the shell's nodes at GROW3, within the shell's
  /// limits. Valid once prepared, for as long as the front lives.
  double size_at(const DPoint3& point) const { return bspace_feature(point); }
  int live_faces() const { return live_faces_; }
  /// The target nodes of the faces left open.
  std::vector<int> open_targets() const;
  /// The cells made, in order.
  const std::vector<int>& cells() const { return cells_; }

  // Exposed for tests.
  struct VertexData {
    DPoint3 dir{}, target{};
    double advance = 0, solid = 0;
  };
  int node_of_target(int target) const;
  /// The far corners of the node's faces in the order that the faces run about it: each face
  /// (node, a, b) leads from a to b. A corner is listed once.
  void ring(int node, std::vector<int>& list) const;
  /// The live front nodes that stand for a target node.
  int copies_of(int target) const;
  const VertexData& vertex(int node) {
    vertex_data(node);
    return vertex_of(node);
  }
  double taco_angle(int face, int side);
  /// Advances one node as growth does, without tunnels: 1 when it moved, 0 when refused.
  int try_advance(int node) { return advance(node, false); }
  double size_at(int node) const { return nodes_[node].scale; }
  /// The front faces looked at per ray search, on average: about constant when the boxes fit
  /// the cells, whatever the shape of the shell.
  double mean_hit_candidates() const {
    return hit_searches_ ? static_cast<double>(hit_candidates_) / hit_searches_ : 0;
  }
  int face_count() const { return static_cast<int>(faces_.size()) - 1; }
  /// Advances refused because a front face lay too close to the new node.
  int close_rejects() const { return close_rejects_; }
  /// The live faces that a search of the face tree misses at a corner or a tenth beyond the
  /// end of a side, where the crossing tests look for them, or that the tree of the ray search
  /// misses at a corner or a corner of the triangle grown as far as a ray may hit it; all live
  /// faces before `prepare`.
  int faces_lost() const;

 private:
  struct Node {
    DPoint3 pos{};
    int target = 0;
    double scale = 0;
    bool live = true, active = false;
    int box = -1;
    std::array<int, 3> box_indexes{};  ///< of `box` along the axes, which the searches compare
    std::vector<int> faces;
    VertexData vertex;
    int version = 0;
    /// What `vertex_data` saw last: the walk along `vertex.dir` from `start` at size `h`, and the
    /// sides opposite the node, (a, b) for each face (node, a, b) in the order of `faces`. Set
    /// while the walk and the solid angle are still to be worked out from it.
    struct Seen {
      bool due = false;
      DPoint3 start{};
      double h = 0;
      std::vector<std::array<DPoint3, 2>> sides;
    } seen;
    /// The last walk taken from the node: the same start, direction and size give the same end.
    struct Walk {
      bool taken = false;
      DPoint3 start{}, dir{}, end{};
      double h = 0, length = 0;
    } walk;
  };
  struct Face {
    std::array<int, 3> n{};
    int tag = 0;
    SheetSide sheet = SheetSide::none;  ///< until it is no longer a shell triangle
    bool live = true;
    PlaneTriangle plane;
    std::array<double, 3> angle{{7, 7, 7}};
    std::array<bool, 3> flag{};
  };
  struct TacoEntry {
    double angle;
    int face, side;
    bool operator<(const TacoEntry& o) const {
      if (angle != o.angle) return angle > o.angle;
      if (face != o.face) return face > o.face;
      return side > o.side;
    }
  };
  struct NodeEntry {
    double key;
    int node, version;
    bool operator<(const NodeEntry& o) const { return key != o.key ? key > o.key : node > o.node; }
  };

  // Data model.
  int new_node(const DPoint3& pos, int target, double scale);
  int new_face(int a, int b, int c, int tag);
  void kill_face(int face);
  void kill_node(int node);
  void set_face_nodes(int face, int a, int b, int c);
  void face_data(int face);
  const DPoint3& P(int node) const { return nodes_[node].pos; }
  /// The face across side k (opposite corner k, running from corner k+1 to k+2), and the side of
  /// it that faces back; where more than two faces meet at an edge, the one at the smallest angle.
  /// The twin of a shell triangle, the wall's other side, only where no other face continues it.
  /// The dihedral angle to the face found goes to `angle` when given, or 7 when it is the twin
  /// or none.
  std::pair<int, int> neighbour(int face, int k, double* angle = nullptr) const;
  bool has_edge(int a, int b) const;
  /// Whether two target nodes lie on one bounding face of the domain.
  bool on_one_bounding_face(int a, int b) const;
  int find_face(int a, int b, int c) const;
  bool check_facing_cells(int node);
  /// A face of the shell may have one coincident face of opposite orientation; with more the
  /// shell is ambiguous, which is a script error.
  void find_twins();
  void split_fans(int node);

  // Sizes and boxes.
  double bspace_feature(const DPoint3& point) const;
  void build_scales();
  void build_boxes();
  double integrate_scale(DPoint3& out, const DPoint3& start, const DPoint3& dir, double h) const;
  void place_node(int node);
  void gather(const DPoint3& point);
  int search_radius() const;

  // Queries.
  /// The front nodes that the boxes of `node_grid_` within the search radius of one or two
  /// points hold: a search looks at no other.
  struct Neighbourhood {
    std::array<BoxGrid::Block, 2> blocks;
    int count = 0;
  };
  Neighbourhood neighbourhood(const DPoint3& point) const;
  Neighbourhood neighbourhood(const DPoint3& first, const DPoint3& second) const;
  bool within(const Neighbourhood& near, int node) const {
    const Node& x = nodes_[node];
    if (x.box < 0) return false;
    for (int k = 0; k < near.count; ++k)
      if (BoxGrid::in_block(near.blocks[k], x.box_indexes)) return true;
    return false;
  }
  /// Puts the face into `face_tree_` with a box that holds its triangle, its plane's, and every
  /// point at which a crossing test may meet one of its sides; and into `hit_tree_` with a box
  /// that holds every point at which a ray may hit it.
  void index_face(int face);
  /// Whether `test`(p, q), p < q, holds for a side of the face; stops at the first.
  template <class Test>
  bool any_side_of(int face, const Test& test) const {
    const auto& n = faces_[face].n;
    for (int k = 0; k < 3; ++k) {
      const auto [p, q] = std::minmax(n[k], n[(k + 1) % 3]);
      if (p != q && test(p, q)) return true;
    }
    return false;
  }
  /// Sets the node's advance direction from its faces and ring, and notes what the rest of its
  /// vertex data depends on; `vertex_of` works that out when it is read. Most vertex data is
  /// replaced before anything reads it, and the walk is the costly part: the size at about 20
  /// points. A dead node, or one with fewer than three ring neighbours, keeps what it had.
  void vertex_data(int node);
  /// The node's vertex data as `vertex_data` last set it.
  const VertexData& vertex_of(int node);
  /// The search of an advance looks at the faces with a corner in the boxes about the node's
  /// target, other than the node's own.
  bool searched(const Neighbourhood& near, int node, int face) const;
  /// The least distance, over the advance distance, at which the node's ray meets such a face
  /// within 3 advance distances, as widened by half its weights; 1e300 when it meets none.
  double find_hits(int node);
  /// Whether such a face lies within `gap` of the point, the point's projection falling on it.
  bool close_face(int node, const DPoint3& point, double gap);
  /// The crossing test of the triangle of front nodes a, b and c: the box in which a crossing
  /// lies, and what `crosses` reads.
  struct TriangleCut {
    DRect3 box;
    PlaneRecord plane;
    DPoint3 g;
    double R2, reach2;
    int a, b, c;
    int ta, tb, tc;
  };
  TriangleCut triangle_cut(int a, int b, int c) const;
  /// Whether the side (p, q) of a live face, drawn a tenth longer at either end, crosses the
  /// triangle, neither end standing for a corner's target.
  bool crosses(const TriangleCut& cut, int p, int q) const;
  /// The crossing test of the triangle of front nodes a, b and a point, with the neighbourhood
  /// of a and b: the box in which a crossing lies, and what `crosses` reads.
  struct PointCut {
    DRect3 box;
    PlaneRecord plane;
    DPoint3 g, x;
    double R2, reach2;
    int a, b;
    int ta, tb;
    Neighbourhood near;
  };
  PointCut point_cut(int a, int b, const DPoint3& x) const;
  /// Whether the side (p, q) of a live face, neither end standing for a corner's target, passes
  /// through the triangle.
  bool crosses(const PointCut& cut, int p, int q) const;
  /// Whether a live front node that stands for none of the corners' targets lies in the cell,
  /// as `point_in_cell` judges it: such a cell would overlap the part of the front beyond that
  /// node. A corner that is no mesh node yet has target 0. The search looks only at the boxes
  /// under the cell.
  bool holds_front_node(const std::array<DPoint3, 4>& corners,
                        const std::array<int, 4>& targets) const;
  /// The same for the cell on target nodes.
  bool holds_front_node(const Row<4>& cell) const;
  /// Whether a side of a live face that meets a triangle's box, its end p in the triangle's
  /// neighbourhood, crosses any of the triangles of `point_cuts_`: one walk of the face tree
  /// for all of them.
  bool any_point_cut() const;
  std::vector<PointCut> point_cuts_;

  // Tacos.
  void rebuild_tacos(int face);
  void build_tacos();
  bool valid_taco(int A, int m, int o, int B);
  int link_taco(int A, int m, int o, int B, int F1, int F2);
  /// Raises "Mesh needs more than CELL_LIMIT cells" when the mesh cannot take that many more
  /// cells: a step that makes several asks first, so that none is left half made.
  void make_room(int cells) const;
  int add_cell(int a, int b, int c, int d, Row<4> tags);
  /// The cell on the taco (A, m, o) / (m, B, o) without the tests of `link_taco`; 0 when a face is
  /// missing or the cell is flat: its volume not above 1e-6 of its link cubed, nor above `least`.
  int simple_taco(int A, int m, int o, int B,
                  double least = std::numeric_limits<double>::infinity());
  void build_on_taco(int A, int m, int o, int B, int F1, int F2);
  /// Cuts the front edge AB, and the leg of the cells on it, at its midpoint. Returns the new
  /// front node, or 0 when other than two faces hold the edge or it lies on the shell.
  int split_edge(int A, int B);
  /// Where a front edge crosses the link of the taco (A, m, o) / (m, B, o) close to its middle,
  /// cuts that edge there, turning one link into two. Returns the new node, or 0.
  int split_taco(int A, int m, int o, int B);
  /// `split_taco` on every sharp taco, sharpest first; the number of edges cut.
  int chopup();
  /// Where the link AB is a front edge already: builds the cell and separates the front along AB
  /// into two sheets, each with its own copies of A and B. 0 when the faces there do not match.
  int pinchout(int o, int m, int B, int A);
  /// The faces at u from `start`, entered across its side (u, from), round to the first face
  /// whose other side at u ends at a copy of `partner`, or to `goal` when that is given; empty
  /// when the walk breaks off, or comes back round to `start`, which `closed` then tells.
  std::vector<int> fan_to_link(int start, int u, int from, int partner, int goal = 0,
                               bool* closed = nullptr) const;
  /// The side of a face opposite one of its corners, from 1.
  int face_side(int face, int corner) const;

  // Pictures.
  /// What the last picture showed; nodes that are 0 are not shown.
  struct Picture {
    std::string message;
    int focus = 0, focus2 = 0;
    std::array<int, 4> link{};
    bool draw_bc = false;
  };
  void show_picture(Picture picture, bool pause);
  void show_shell(FDrawing& drawing);
  Viewpoint view() const override { return view_; }
  void redraw_from(const Viewpoint& view) override;

  /// A message that the user may answer by going on or stopping; only logged when quiet.
  void tell(const std::string& message);
  /// A message shown in a box; only logged when quiet.
  void note(const std::string& caption, const std::string& message);

  // Thin layers.
  int sheet_links();
  int sheet_link(int a, int k, int b, int j);
  /// `simple_taco` for the cell (A, m, o, B), on the first pair of its faces, taken round its
  /// legs from (m, o) on, that the front holds, or else on such a pair that stands on copies of
  /// its corners where a pinch-out has parted the front; 0 when there is no such pair or the cell
  /// is refused. `least` is passed on to `simple_taco`.
  int close_cell(int A, int m, int o, int B, double least);

  /// With DEBUG LINKCHECK: reports each front node that lies inside one of the cells made, once,
  /// and shows the picture about `node`, pausing.
  void link_check(const char* name, int node);

  // Advance and growth.
  /// 1 when the node advanced, -1 when a tunnel was built instead, 0 when refused.
  int advance(int node, bool tunnels);
  /// The faces hit by a ray from a face's centroid within 3 s; the least distance over s, and
  /// the face at it.
  double find_hits_k(int face, const DPoint3& direction, double s, int& nearest);
  /// Joins a face at the node to the face it looks at across a gap narrower than the advance
  /// distance by a prism of three cells. Whether it did.
  bool advance_tunnel(int node);
  int linkup(MeshProgress* progress);
  void merge();
  /// Reports a node or a face of the cavities left that belongs to two of them: then the lists
  /// of faces at the nodes disagree with the faces' corners.
  void check_chains(const std::vector<std::vector<int>>& chains, const std::vector<int>& chain_of);
  void pull_apart();
  void stretch();
  bool node_moves_ok(int target) const;
  void touch(int node);
  /// With DEBUG GRID3: a line whose one number is the milliseconds since `start`.
  void timing(const char* format, std::uint32_t start) const;
  /// With DEBUG GRID3, the picture of the front each time the mesh has made another 1024 nodes,
  /// pausing when GRID3 is above 1. Called when the mesh has just made a node.
  void show_growth();

  const MeshingContext& context_;
  CompMesh& mesh_;
  const CompartmentShell& shell_;
  std::unordered_map<int, std::vector<int>> bounding_faces_;  ///< the tags of each shell node
  double size_factor_;
  bool sheet_links_;
  int first_target_;  ///< target nodes from here on are the front's own

  std::vector<Node> nodes_{1};
  std::vector<Face> faces_{1};
  int live_faces_ = 0;
  long long* spent_ = nullptr;
  long long budget_ = 0;
  long long* examined_ = nullptr;
  long long examine_limit_ = 0;
  bool searches_spent() const { return examined_ && *examined_ > examine_limit_; }
  std::vector<int> cells_;
  std::vector<int> pending_;
  double shell_volume_ = 0, built_volume_ = 0;

  std::vector<int> border_nodes_;
  std::vector<double> border_sizes_;
  BoxGrid border_grid_, node_grid_;
  /// For each box of `border_grid_`, the border nodes that can set the size at a point in it, or
  /// at a point outside the grid nearest to it.
  std::vector<std::vector<int>> border_lists_;
  /// Longer lists give way to `border_tree_`, which inside the grid searches all border nodes
  /// and outside it those of the list.
  static constexpr size_t kLongList = 48;
  GrownSizeTree border_tree_;
  double longest_edge_ = 0;
  /// The live faces by where they lie, once the boxes are built.
  LooseOctree face_tree_;
  /// The live faces again, each boxed with room for its triangle grown 2.5 times about its
  /// centroid (weights down to -0.5), where a ray may hit it. A face whose weights are not to be
  /// trusted, too thin or with a plane that its corners have left, is boxed everywhere.
  LooseOctree hit_tree_;
  bool face_tree_built_ = false;
  std::vector<int> gathered_;
  std::vector<int> vertex_ring_;    ///< the ring of the node whose vertex data is being set
  std::vector<int> blocking_ring_;  ///< the ring about a corner of a taco being linked
  /// `ring` over more faces than this sorts their links instead of scanning them for each step.
  static constexpr size_t kLongRing = 64;
  /// The walk of `ring` over the links it has gathered, in n log n for the many faces above.
  void long_ring(std::vector<int>& list) const;
  /// Room for `ring`, which follows the links of a node's faces.
  mutable std::vector<std::pair<int, int>> ring_links_;
  mutable std::vector<char> ring_used_;
  std::vector<unsigned> face_stamp_;
  unsigned stamp_ = 0;

  std::priority_queue<TacoEntry> tacos_;
  std::priority_queue<NodeEntry> queue_;

  Picture picture_;
  Viewpoint view_{};           ///< of the pictures; each growth starts from the default
  bool show_vectors_ = false;  ///< from the first growth pass on
  bool quiet_ = false;
  bool guard_moves_ = false;

  double min_hit_ratio_ = 1, clearance_ = 0.7;
  std::set<std::pair<int, int>> reported_links_;  ///< (front node, cell) pairs told already
  int active_count_ = 0;
  int close_rejects_ = 0;
  long long hit_searches_ = 0, hit_candidates_ = 0;
};

/// 6 sqrt(2) V / (RMS leg length)^3: 1 for a regular tetrahedron, negative when inverted.
inline double tet_quality(const DPoint3& a, const DPoint3& b, const DPoint3& c, const DPoint3& d) {
  const double legs = dot(b - a, b - a) + dot(c - a, c - a) + dot(d - a, d - a) +
                      dot(c - b, c - b) + dot(d - b, d - b) + dot(d - c, d - c);
  const double rms = std::sqrt(legs / 6);
  return rms > 0 ? 6 * std::numbers::sqrt2 * CoreMesh3d::tet_volume(a, b, c, d) / (rms * rms * rms)
                 : 0;
}

/// Whether a point lies inside the positive cell (a, b, c, d), or within a thousandth of it: no
/// barycentric weight of the point below -0.001, whatever the cell's size or shape. Also the
/// point's distances from the four face planes, positive inside.
bool point_in_cell(const DPoint3& point, const std::array<DPoint3, 4>& corners,
                   std::array<double, 4>& distances);

}  // namespace quorvex
