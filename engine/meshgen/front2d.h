// The open boundary of a region that is being filled with triangles.
#pragma once

#include <initializer_list>
#include <optional>
#include <vector>

#include "engine/mesh/comp_mesh.h"
#include "engine/meshgen/loose_tree.h"

namespace quorvex {

/// A directed piece of boundary between two nodes of the mesh, with the region on its left.
struct BoundaryLink {
  int from, to;
};

/// The ellipse about a segment, of `shape` times its length across, that a new link keeps clear.
class ProximityEllipse {
 public:
  ProximityEllipse(const DPoint3& a, const DPoint3& b, double shape);
  bool holds(const DPoint3& p) const { return norm(p - focus1_) + norm(p - focus2_) < reach_; }

 private:
  DPoint3 focus1_, focus2_;
  double reach_;
};

/// Closed loops of front nodes with the unmeshed area on their left, as seen in plan. A link is
/// named by the node at which it starts. Where the area touches itself, several front nodes stand
/// for one node of the mesh.
class Front2D {
 public:
  struct Node {
    DPoint3 position;
    int target = 0;  ///< its node in the mesh
    int previous = -1, next = -1;
    bool live = true;
    bool on_boundary = false;  ///< its link is one of those that the front started with
  };
  /// A mesh node at which the boundary links do not pair up.
  struct Fault {
    int target;
    bool broken;  ///< an odd number of links meet there
  };

  Front2D(CompMesh& mesh, int region) : mesh_(mesh), region_(region) {}

  /// Joins the links into loops, each incoming one with the outgoing one that turns most left.
  std::optional<Fault> bifurcate(const std::vector<BoundaryLink>& links);

  const Node& operator[](int node) const { return nodes_[node]; }
  int size() const { return static_cast<int>(nodes_.size()); }
  int live_count() const { return live_count_; }
  std::vector<int> live_nodes() const;

  // Each step adds one triangle to the mesh. Call `null_check` after a series of them.
  /// Cuts off the corner at a node.
  void cut(int node);
  /// Builds on a link up to a mesh node that is not on the front; returns its front node.
  int grow(int link, int target);
  /// Builds on a link up to another front node, which splits or joins loops; returns the twin of
  /// that node, which now precedes the link's end.
  int bridge(int link, int apex);
  /// Cancels the links at a node if they have come to lie on each other, and so on along the fold.
  /// Appends the nodes whose links changed.
  void null_check(int node, std::vector<int>& touched);

  // Questions. Corners that are not on the front yet are nodes with target 0.
  /// Whether the triangle is counter-clockwise and holds no other front node.
  bool is_free(const Node& a, const Node& b, const Node& c) const;
  /// Whether a new link would cross no link of the front.
  bool crosses_nothing(const Node& a, const Node& b) const;
  /// Whether it would also keep clear of all but the skipped ones.
  bool validate(const Node& a, const Node& b, std::initializer_list<int> skipped) const;
  /// Whether the triangles tip-b-apex and tip-apex-a are free and the links b-apex, apex-tip and
  /// apex-a are valid, all in one search.
  bool fan_is_clear(const Node& tip, const Node& a, const Node& b, const Node& apex,
                    std::initializer_list<int> skipped) const;
  /// Whether a point lies within the unmeshed angle at a node.
  bool faces(int node, const DPoint3& point) const;
  /// The distance from a node along a unit direction to the first link, at most the limit.
  double hit_wall(int node, const DPoint3& direction, double limit) const;
  /// Calls `visit(node)` for the front nodes in a box, and for a few near it.
  template <class Visit>
  void nodes_near(const DRect& box, const Visit& visit) const {
    links_.any_of(box, [&](int node) { return visit(node), false; });
  }

 private:
  int add_node(int target);
  void join(int from, int to, bool on_boundary = false);
  void kill(int node);
  /// A proposed link and the boxes that its checks search.
  struct NewLink {
    NewLink(const Node& from, const Node& to, std::initializer_list<int> skipped);
    const Node &a, &b;
    std::initializer_list<int> skipped;
    ProximityEllipse ellipse;
    DRect span, box;
  };
  /// Whether the segment a-b crosses the link that leaves that node.
  bool crosses(const Node& a, const Node& b, int link) const;
  /// Whether the triangle a-b-c holds that front node.
  bool holds(const Node& a, const Node& b, const Node& c, int node) const;
  /// Whether the link that leaves that node crosses the new one or comes too near it.
  bool blocks(const NewLink& link, int id) const;

  CompMesh& mesh_;
  int region_;
  std::vector<Node> nodes_;
  int live_count_ = 0;
  LooseQuadtree links_;
};

/// The box in plan around some points, padded.
DRect plan_box(std::initializer_list<DPoint3> points, double pad = 0);

}  // namespace quorvex
