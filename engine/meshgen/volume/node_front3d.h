// The advancing front that fills one closed shell of triangles with tetrahedra.
#pragma once

#include <cmath>
#include <numbers>
#include <queue>
#include <set>
#include <unordered_map>
#include <vector>

#include "baselib/geometry/planes.h"
#include "engine/meshgen/volume/volume_mesher.h"

namespace quorvex {

/// Buckets points into at most 50 boxes per axis. A box is named by its index from 0.
class BoxGrid {
 public:
  BoxGrid() = default;
  /// The box size grows from `size` until no axis has more than 50 boxes.
  BoxGrid(const DPoint3& low, const DPoint3& high, double size);

  bool empty() const { return boxes_.empty(); }
  double box_size() const { return size_; }
  /// A point outside the grid belongs to the nearest box.
  int box_of(const DPoint3& point) const;
  DPoint3 centre(int box) const;
  int box_count() const { return static_cast<int>(boxes_.size()); }
  /// The boxes within `radius` boxes of the point's, appended to the list once each.
  void gather(const DPoint3& point, int radius, std::vector<int>& list);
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

/// One front per shell: the front's nodes stand for nodes of the target mesh; several front nodes
/// may stand for one where the shell touches itself. Every face's normal, (P2 - P1) x (P3 - P1),
/// points into the part of the compartment not filled yet.
class NodeFront3D {
 public:
  /// `size_factor` scales the sizes of the shell's nodes as the interior sizes see them.
  NodeFront3D(const MeshingContext& context, CompMesh& mesh, const CompartmentShell& shell,
              double size_factor, bool sheet_links);

  /// Copies the shell into the front and splits nodes where several fans of faces meet.
  void activate();
  /// Gives every node its size and buckets the nodes; `growfront3` does it first.
  void prepare();
  /// Grows until the front closes. False when it stays open, or has passed through itself.
  bool growfront3(MeshProgress* progress);
  /// Fills each remaining cavity from the point deepest inside it, when that point sees all of its
  /// faces. False when a cavity is left.
  bool fill_centres();

  /// Draws the live front into the job's mesher drawing, when it has one, with the message in a
  /// corner; then pauses with the message when asked or when DEBUG LINKHALT is set. A run
  /// without dialogs only logs it.
  void show_front(const std::string& message, bool pause);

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
  const VertexData& vertex(int node) {
    vertex_data(node);
    return nodes_[node].vertex;
  }
  double taco_angle(int face, int side);
  int face_count() const { return static_cast<int>(faces_.size()) - 1; }

 private:
  struct Node {
    DPoint3 pos{};
    int target = 0;
    double scale = 0;
    bool live = true, active = false;
    int box = -1;
    std::vector<int> faces;
    VertexData vertex;
    int version = 0;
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
  std::pair<int, int> neighbour(int face, int k) const;
  bool has_edge(int a, int b) const;
  /// Whether two target nodes lie on one bounding face of the domain.
  bool on_one_bounding_face(int a, int b) const;
  int find_face(int a, int b, int c) const;
  bool check_facing_cells(int node);
  void split_fans(int node);
  void ring(int node, std::vector<int>& list) const;

  // Sizes and boxes.
  double bspace_feature(const DPoint3& point) const;
  void build_scales();
  void build_boxes();
  double integrate_scale(DPoint3& out, const DPoint3& start, const DPoint3& dir, double h) const;
  void place_node(int node);
  void gather(const DPoint3& point);
  int search_radius() const;

  // Queries.
  void vertex_data(int node);
  double find_hits(int node, std::vector<int>& hits);
  bool cut_cell(int a, int b, int c);
  bool cut_cellp(int a, int b, const DPoint3& x);

  // Tacos.
  void rebuild_tacos(int face);
  void build_tacos();
  bool valid_taco(int A, int m, int o, int B);
  int link_taco(int A, int m, int o, int B, int F1, int F2);
  int add_cell(int a, int b, int c, int d, Row<4> tags);
  /// The cell on the taco (A, m, o) / (m, B, o) without the tests of `link_taco`; 0 when a face is
  /// missing or the cell would not be positive.
  int simple_taco(int A, int m, int o, int B);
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
  /// whose other side at u ends at a copy of `partner`; empty when the walk breaks off.
  std::vector<int> fan_to_link(int start, int u, int from, int partner) const;
  /// The side of a face opposite one of its corners, from 1.
  int face_side(int face, int corner) const;

  // Thin layers.
  int sheet_links();
  int sheet_link(int a, int k, int b, int j);

  /// With DEBUG LINKCHECK: reports each front node that lies inside one of the cells made, once.
  void link_check(const char* name);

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
  void pull_apart();
  void stretch();
  bool node_moves_ok(int target) const;
  void touch(int node);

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
  std::vector<int> cells_;
  std::vector<int> pending_;
  double shell_volume_ = 0, built_volume_ = 0;

  std::vector<int> border_nodes_;
  std::vector<double> border_sizes_;
  BoxGrid border_grid_, node_grid_;
  std::vector<std::vector<int>> border_lists_;
  double longest_edge_ = 0;
  std::vector<int> gathered_;
  std::vector<unsigned> face_stamp_;
  unsigned stamp_ = 0;

  std::priority_queue<TacoEntry> tacos_;
  std::priority_queue<NodeEntry> queue_;

  double min_hit_ratio_ = 1, clearance_ = 0.7;
  std::set<std::pair<int, int>> reported_links_;  ///< (front node, cell) pairs told already
  int active_count_ = 0;
};

/// 6 sqrt(2) V / (RMS leg length)^3: 1 for a regular tetrahedron, negative when inverted.
inline double tet_quality(const DPoint3& a, const DPoint3& b, const DPoint3& c, const DPoint3& d) {
  const double legs = dot(b - a, b - a) + dot(c - a, c - a) + dot(d - a, d - a) +
                      dot(c - b, c - b) + dot(d - b, d - b) + dot(d - c, d - c);
  const double rms = std::sqrt(legs / 6);
  return rms > 0 ? 6 * std::numbers::sqrt2 * CoreMesh3d::tet_volume(a, b, c, d) / (rms * rms * rms)
                 : 0;
}

/// Whether a point lies inside the cell (a, b, c, d), or within a thousandth of its mean leg of
/// it: the least of its distances from the four face planes, each times twice that face's
/// area, against -0.001 times the mean leg. Also the four distances.
bool point_in_cell(const DPoint3& point, const std::array<DPoint3, 4>& corners,
                   std::array<double, 4>& distances);

}  // namespace quorvex
