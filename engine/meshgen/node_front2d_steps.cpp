// The steps of the two-dimensional front. Each succeeds whole or changes nothing, and none makes a
// triangle that is inverted, holds a front node or crosses a link.
#include "baselib/geometry/planes.h"
#include "engine/meshgen/node_front2d.h"

namespace quorvex {
namespace {

/// A little more than the diagonal of a square of one cell size.
constexpr double kReach = 1.42;
/// A corner whose cosine is below this is straight.
constexpr double kStraightLimit = -0.999;

double distance(const Front2D::Node& a, const Front2D::Node& b) {
  return norm(a.position - b.position);
}

}  // namespace

double NodeFront2D::spacing_unit(const DPoint3& from, const DPoint3& towards,
                                 double start_size) const {
  return norm(spacing_.integrate_scale(from, unit_or_zero(towards - from), start_size) - from);
}

int NodeFront2D::new_target(const DPoint3& point, double size) {
  const int node = mesh_.new_node(point, region_);
  mesh_.SCALE[node] = size;
  return node;
}

/// Fills the quadrilateral on two successive nodes and their outer neighbours, along the shorter
/// diagonal if that is possible.
bool NodeFront2D::cut_two(int first, int second) {
  const int before = front_[first].previous, after = front_[second].next;
  const Node &a = front_[before], &b = front_[first], &c = front_[second], &d = front_[after];
  const bool by_bd = front_.is_free(b, c, d) && front_.is_free(a, b, d);
  const bool by_ac = front_.is_free(a, b, c) && front_.is_free(a, c, d);
  if (!by_bd && !by_ac) return false;
  if (by_bd && (!by_ac || distance(b, d) < distance(a, c))) std::swap(first, second);
  front_.cut(first);
  front_.cut(second);
  settle({before, after});
  return true;
}

bool NodeFront2D::easy_links(const Corner& corner) {
  const auto& [A, p, B, a, tip, b] = corner;
  if (b.next == A) {
    if (!front_.is_free(a, tip, b)) return false;
    front_.cut(p);
    settle({A, B});
    return true;
  }
  if (b.next == a.previous) return cut_two(p, B);

  // Where the front beyond one neighbour turns back along the other link, close the pocket.
  const auto joins = [&](int near, int far, int beyond_far, int beyond_near) {
    const Node &here = corner.tip, &from = front_[near], &to = front_[beyond_far];
    const double size = (spacing_at(near) + spacing_at(beyond_far)) / 2;
    return dot(unit_or_zero(to.position - front_[far].position),
               unit_or_zero(from.position - here.position)) > 0.9 &&
           distance(from, to) < 1.1 * size &&
           (mesh_.space_dimension == 3 ||
            distance(here, to) < distance(here, front_[beyond_near])) &&
           front_.validate(from, to, {corner.a.previous, corner.A, corner.p, corner.B});
  };
  return (joins(A, B, b.next, a.previous) && cut_two(p, B)) ||
         (joins(B, A, a.previous, b.next) && cut_two(A, p));
}

bool NodeFront2D::link_vertex(const Corner& corner) {
  const auto& [A, p, B, a, tip, b] = corner;
  const bool small = b.next == A || b.next == a.previous;
  const double reach = vertices_[p].angle_code > -1e-4 ? kReach : 1;
  if (!small &&
      distance(a, b) >= reach * spacing_unit(a.position, b.position, vertices_[p].spacing))
    return false;
  if (!front_.is_free(a, tip, b) || !front_.validate(b, a, {A, p})) return false;
  front_.cut(p);
  settle({A, B});
  return true;
}

NodeFront2D::Neighbour NodeFront2D::close_node(const Corner& corner) const {
  const DPoint3 a = corner.a.position, p = corner.tip.position, b = corner.b.position;
  const ProximityEllipse circle(a, b, 1);
  double nearest = 3 * norm(a - b);
  const auto takes = [&](const DPoint3& q) {
    const bool inside =
        triangle_area2(a, p, q) > 0 && triangle_area2(p, b, q) > 0 && triangle_area2(b, a, q) > 0;
    if (norm(q - p) >= nearest || !(inside || circle.holds(q))) return false;
    nearest = norm(q - p);
    return true;
  };
  Neighbour found;
  const DRect3 box = box_around((a + b) / 2, norm(a - b) / 2).extend(p);
  front_.nodes_near(box.xy(), [&](int node) {
    const Node& other = front_[node];
    if (other.target == corner.a.target || other.target == corner.tip.target ||
        other.target == corner.b.target)
      return;
    if (front_.faces(node, p) && takes(other.position)) found.node = node;
  });
  fixed_points_.search(box, [&](int node) {
    if (mesh_.NODECELLS[node].empty() && takes(mesh_.POS[node])) found.fixed_point = node;
    return true;
  });
  return found;
}

/// Whether the two triangles from the corner's links to the apex hold nothing.
bool NodeFront2D::fan_is_free(const Corner& corner, const Node& apex) const {
  return front_.is_free(corner.tip, corner.b, apex) && front_.is_free(corner.tip, apex, corner.a);
}

/// The new front node takes the rank of the corner that it is about to replace.
int NodeFront2D::grow(int link, int target) {
  const int node = front_.grow(link, target);
  resize_vertices();
  vertices_[node].rank = vertices_[link].rank;
  return node;
}

void NodeFront2D::replace_corner(const Corner& corner, int target) {
  const int node = grow(corner.p, target);
  front_.cut(corner.p);
  settle({corner.A, node, corner.B});
}

bool NodeFront2D::close_link(const Corner& corner) {
  const auto& [A, p, B, a, tip, b] = corner;
  const Neighbour found = close_node(corner);
  if (found.fixed_point) {
    const Node fixed{mesh_.POS[found.fixed_point], found.fixed_point};
    if (distance(fixed, tip) >= kReach * (scale(tip) + scale(fixed)) / 2 ||
        !fan_is_free(corner, fixed) || !front_.crosses_nothing(a, fixed) ||
        !front_.crosses_nothing(b, fixed))
      return false;
    replace_corner(corner, fixed.target);
    return true;
  }
  if (found.node < 0) return false;

  const int U = found.node;
  const Node u = front_[U];
  // Each triangle must be at least a tenth of an equilateral one.
  const DPoint3& normal = vertices_[p].normal;
  if (triangle_normal_dot(tip.position, u.position, a.position, normal) <=
          0.0866 * scale(tip) * scale(a) ||
      triangle_normal_dot(tip.position, b.position, u.position, normal) <=
          0.0866 * scale(tip) * scale(b))
    return false;
  const double reach = kReach * std::min(spacing_unit(tip.position, u.position, scale(tip)),
                                         spacing_unit(u.position, tip.position, scale(u)));
  if (reach <= std::fabs(distance(u, a) - distance(u, b)) || distance(u, tip) >= 2 * reach ||
      !fan_is_free(corner, u) || !front_.validate(b, u, {A, p, u.previous, U}) ||
      !front_.validate(u, a, {A, p, u.previous, U}))
    return false;
  const int twin = front_.bridge(p, U);
  front_.cut(p);
  settle({A, twin, B, U, u.previous, u.next});
  return true;
}

bool NodeFront2D::advance_one(const Corner& corner) {
  const auto& [A, p, B, a, tip, b] = corner;
  const Vertex vertex = vertices_[p];
  if (vertex.angle_code <= -0.5 && distance(a, b) >= 2.4 * vertex.spacing) return false;
  const Node q{spacing_.integrate_scale(tip.position, vertex.advance_dir, vertex.spacing)};
  const double step = distance(q, tip);
  if (!front_.fan_is_clear(tip, a, b, q, {A, p}) ||
      front_.hit_wall(p, vertex.advance_dir, 3 * step) <= 1.2 * step)
    return false;
  replace_corner(corner, new_target(q.position, step));
  return true;
}

bool NodeFront2D::advance_two(const Corner& corner) {
  const auto& [A, p, B, a, tip, b] = corner;
  const Vertex vertex = vertices_[p];
  if (vertex.angle_code <= kStraightLimit) return false;
  const auto step_towards = [&](const Node& near, const Node& far) {
    const DPoint3 start = corner.tip.position;
    const DPoint3 direction =
        unit_or_zero(2 * vertex.advance_dir + unit_or_zero(near.position - start));
    const double step = std::min(spacing_unit(start, start + direction, vertex.spacing),
                                 distance(near, corner.tip) + distance(far, corner.tip) / 2);
    Node q{start + step * direction};
    spacing_.surface().push_to_zero(q.position, step);
    return std::pair{q, step};
  };
  const auto [q1, step1] = step_towards(a, b);
  const auto [q2, step2] = step_towards(b, a);
  if (!front_.is_free(tip, b, q2) || !front_.is_free(tip, q2, q1) || !front_.is_free(tip, q1, a) ||
      !front_.validate(b, q2, {A, p}) || !front_.validate(q2, q1, {A, p}) ||
      !front_.validate(q1, a, {A, p}))
    return false;
  const int second = front_.grow(p, new_target(q2.position, step2));
  const int first = grow(p, new_target(q1.position, step1));
  front_.cut(p);
  settle({A, first, B, second});
  return true;
}

}  // namespace quorvex
