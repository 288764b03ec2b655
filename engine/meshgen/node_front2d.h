// The advancing-front mesher of one region of a plane, a surface or an unrolled wall.
#pragma once

#include <queue>

#include "engine/meshgen/front2d.h"
#include "engine/meshgen/local_spacing.h"

namespace quorvex {

/// Always works on the sharpest convex corner of the front: it closes a small loop, cuts the corner
/// off, bridges to a node across the gap, or advances into the free area with one or two new nodes.
/// All tests of overlap are made in plan, so a surface must be a graph over it.
class NodeFront2D {
 public:
  /// New cells get the region's number, and new nodes have it as their id.
  NodeFront2D(const MeshingContext& context, CompMesh& mesh, int region,
              const LocalSpacing& spacing);

  /// Adds a piece of boundary between two nodes of the mesh, with the region on its left.
  void activate(int from, int to) { boundary_.push_back({from, to}); }
  /// Nodes inside the region that the front takes in when it passes close by.
  void set_fixed_points(const LVector& nodes);

  /// Fills the boundary with triangles. A boundary that is broken or crosses itself is reported,
  /// stops the job and gives false.
  bool growfront2(const std::string& name, MeshProgress* progress = nullptr);

 private:
  using Node = Front2D::Node;
  struct Vertex {
    double angle_code = -2;  ///< the cosine of a convex corner, else -2
    double spacing = 0;
    DPoint3 advance_dir, normal;
    int rank = 0;     ///< decides between equal corners
    int version = 0;  ///< of these data
  };
  struct Candidate {
    double angle_code;
    int rank, node, version;
    bool operator<(const Candidate& other) const {
      return angle_code != other.angle_code ? angle_code < other.angle_code : rank > other.rank;
    }
  };
  /// A corner p with the nodes A before it and B after it.
  struct Corner {
    int A, p, B;
    Node a, tip, b;
  };

  int linkup(MeshProgress* progress);
  void resize_vertices();
  void vertex_data(int node);
  void settle(std::initializer_list<int> nodes);
  bool close_front();

  bool easy_links(const Corner& corner);
  bool cut_two(int first, int second);
  bool link_vertex(const Corner& corner);
  bool close_link(const Corner& corner);
  bool advance_one(const Corner& corner);
  bool advance_two(const Corner& corner);
  /// The front node, or the fixed point, nearest to the corner within reach of its base.
  struct Neighbour {
    int node = -1, fixed_point = 0;
  };
  Neighbour close_node(const Corner& corner) const;
  bool fan_is_free(const Corner& corner, const Node& apex) const;
  void replace_corner(const Corner& corner, int target);
  int grow(int link, int target);
  /// The size at a front node; a reflex one has only that of its mesh node.
  double spacing_at(int node) const {
    return vertices_[node].spacing > 0 ? vertices_[node].spacing : scale(front_[node]);
  }
  int new_target(const DPoint3& point, double scale);
  double scale(const Node& node) const { return mesh_.SCALE[node.target]; }
  double spacing_unit(const DPoint3& from, const DPoint3& towards, double start_size) const;

  void report(const Front2D::Fault& fault, const std::string& name) const;
  /// False once the cells made cover twice the area inside the boundary: the front overlays itself.
  bool check_growth();
  /// Whether the cells from the first one on cover the area inside the boundary once.
  bool covers_once(int first_cell);

  const MeshingContext& context_;
  CompMesh& mesh_;
  int region_;
  const LocalSpacing& spacing_;
  std::vector<BoundaryLink> boundary_;
  BoxTree fixed_points_;
  Front2D front_;
  std::vector<Vertex> vertices_;
  std::priority_queue<Candidate> candidates_;
  std::vector<int> touched_;
  double start_area_ = 0, covered_ = 0;  ///< in plan
  int counted_cells_ = 0;
  bool overlaid_ = false;
  DPoint3 folded_at_;  ///< the centroid of a cell folded over others
};

/// The unit vector along v; a zero vector stays zero.
inline DPoint3 unit_or_zero(const DPoint3& v) { return v == DPoint3{} ? v : v / norm(v); }

}  // namespace quorvex
