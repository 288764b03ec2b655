#include "engine/meshgen/front2d.h"

#include <algorithm>
#include <map>

#include "baselib/geometry/planes.h"
#include "baselib/geometry/segments.h"

namespace quorvex {
namespace {

/// Angles whose sine is below this count as straight.
constexpr double kStraight = 1e-9;

/// 1 when c lies to the left of a-b in plan, -1 to the right, 0 on the line.
int side_of(const DPoint3& a, const DPoint3& b, const DPoint3& c) {
  const DPoint u = (b - a).xy(), v = (c - a).xy();
  const double turn = cross(u, v);
  if (turn * turn <= kStraight * kStraight * dot(u, u) * dot(v, v)) return 0;
  return turn > 0 ? 1 : -1;
}

/// Falls from 1 to -3 as the angle on the left of before-corner-after opens from 0 to a full turn.
double sharpness(const DPoint3& before, const DPoint3& corner, const DPoint3& after) {
  const DPoint u = (before - corner).xy(), v = (after - corner).xy();
  const double cosine = dot(u, v) / (norm(u) * norm(v));
  return cross(v, u) >= 0 ? cosine : -(cosine + 2);
}

}  // namespace

DRect plan_box(std::initializer_list<DPoint3> points, double pad) {
  DRect box = kEmptyBox.xy();
  for (const DPoint3& p : points) box.extend(p.xy());
  return {box.xmin - pad, box.ymin - pad, box.xmax + pad, box.ymax + pad};
}

ProximityEllipse::ProximityEllipse(const DPoint3& a, const DPoint3& b, double shape)
    : reach_(0.999 * norm(b - a)) {
  const double focal = std::sqrt(0.25001 - shape * shape / 4);
  focus1_ = (0.5 + focal) * a + (0.5 - focal) * b;
  focus2_ = (0.5 - focal) * a + (0.5 + focal) * b;
}

std::optional<Front2D::Fault> Front2D::bifurcate(const std::vector<BoundaryLink>& links) {
  // Front node i starts link i.
  struct Junction {
    std::vector<int> arriving, leaving;
  };
  std::map<int, Junction> junctions;
  DRect bounds = kEmptyBox.xy();
  for (const BoundaryLink& link : links) {
    const int node = add_node(link.from);
    junctions[link.from].leaving.push_back(node);
    junctions[link.to].arriving.push_back(node);
    bounds.extend(mesh_.POS[link.from].xy());
  }
  links_ = LooseQuadtree(bounds);
  for (auto& [target, junction] : junctions) {
    std::vector<int>& leaving = junction.leaving;
    const std::size_t count = junction.arriving.size() + leaving.size();
    if (junction.arriving.size() != leaving.size()) return Fault{target, count % 2 == 1};
    for (int in : junction.arriving) {
      // Turning back is right only at the tip of a feature, where there is no other way.
      const auto best = std::ranges::max_element(leaving, {}, [&, corner = target](int out) {
        if (links[out].to == links[in].from) return -4.0;
        return sharpness(nodes_[in].position, mesh_.POS[corner], mesh_.POS[links[out].to]);
      });
      if (count > 2 && links[*best].to == links[in].from) return Fault{target, false};
      join(in, *best, true);
      leaving.erase(best);
    }
  }
  return {};
}

std::vector<int> Front2D::live_nodes() const {
  std::vector<int> live;
  for (int node = 0; node < size(); ++node)
    if (nodes_[node].live) live.push_back(node);
  return live;
}

int Front2D::add_node(int target) {
  nodes_.push_back({mesh_.POS[target], target});
  ++live_count_;
  return size() - 1;
}

void Front2D::join(int from, int to, bool on_boundary) {
  nodes_[from].next = to;
  nodes_[from].on_boundary = on_boundary;
  nodes_[to].previous = from;
  links_.place(from, plan_box({nodes_[from].position, nodes_[to].position}));
}

void Front2D::kill(int node) {
  nodes_[node].live = false;
  --live_count_;
  links_.remove(node);
}

void Front2D::cut(int node) {
  const Node& corner = nodes_[node];
  mesh_.new_cell2(corner.target, nodes_[corner.next].target, nodes_[corner.previous].target,
                  region_);
  join(corner.previous, corner.next);
  kill(node);
}

int Front2D::grow(int link, int target) {
  const int end = nodes_[link].next, apex = add_node(target);
  mesh_.new_cell2(nodes_[link].target, nodes_[end].target, target, region_);
  join(link, apex);
  join(apex, end);
  return apex;
}

int Front2D::bridge(int link, int apex) {
  const int before_apex = nodes_[apex].previous, twin = grow(link, nodes_[apex].target);
  join(before_apex, twin, nodes_[before_apex].on_boundary);
  join(link, apex);
  return twin;
}

void Front2D::null_check(int node, std::vector<int>& touched) {
  while (nodes_[node].live) {
    const int before = nodes_[node].previous, after = nodes_[node].next;
    // Two boundary links on each other are the sides of a feature, and both still want a cell.
    if (nodes_[before].target != nodes_[after].target) return;
    if (nodes_[before].on_boundary && nodes_[node].on_boundary) return;
    kill(node);
    kill(before);
    if (before == after) return;
    const int earlier = nodes_[before].previous;
    join(earlier, after, nodes_[earlier].on_boundary);
    touched.push_back(node = after);
  }
}

bool Front2D::is_free(const Node& a, const Node& b, const Node& c) const {
  const DPoint3 &p = a.position, &q = b.position, &r = c.position;
  if (side_of(p, q, r) <= 0 || side_of(q, r, p) <= 0) return false;
  return !links_.any_of(plan_box({p, q, r}), [&](int id) { return holds(a, b, c, id); });
}

bool Front2D::holds(const Node& a, const Node& b, const Node& c, int node) const {
  const DPoint3 &p = a.position, &q = b.position, &r = c.position;
  const Node& other = nodes_[node];
  return other.target != a.target && other.target != b.target && other.target != c.target &&
         side_of(p, q, other.position) >= 0 && side_of(q, r, other.position) >= 0 &&
         side_of(r, p, other.position) >= 0;
}

bool Front2D::crosses(const Node& a, const Node& b, int link) const {
  const DPoint3 &p = nodes_[link].position, &q = nodes_[nodes_[link].next].position;
  return side_of(a.position, b.position, p) * side_of(a.position, b.position, q) < 0 &&
         side_of(p, q, a.position) * side_of(p, q, b.position) < 0;
}

bool Front2D::crosses_nothing(const Node& a, const Node& b) const {
  return !links_.any_of(plan_box({a.position, b.position}),
                        [&](int id) { return crosses(a, b, id); });
}

Front2D::NewLink::NewLink(const Node& from, const Node& to, std::initializer_list<int> skipped)
    : a(from),
      b(to),
      skipped(skipped),
      ellipse(from.position, to.position, 0.5),
      span(plan_box({from.position, to.position})),
      box(plan_box({from.position, to.position}, norm(to.position - from.position) / 4)) {}

bool Front2D::blocks(const NewLink& link, int id) const {
  // The padded box holds the link's own box, so one search serves both questions.
  if (!links_.meets(id, link.box)) return false;
  if (links_.meets(id, link.span) && crosses(link.a, link.b, id)) return true;
  if (std::ranges::count(link.skipped, id)) return false;
  DPoint3 on_new, on_link;
  segment_segment_distance(on_new, link.a.position, link.b.position, on_link, nodes_[id].position,
                           nodes_[nodes_[id].next].position);
  return link.ellipse.holds(on_link);
}

bool Front2D::validate(const Node& a, const Node& b, std::initializer_list<int> skipped) const {
  const NewLink link(a, b, skipped);
  return !links_.any_of(link.box, [&](int id) { return blocks(link, id); });
}

bool Front2D::fan_is_clear(const Node& tip, const Node& a, const Node& b, const Node& apex,
                           std::initializer_list<int> skipped) const {
  const DPoint3 &t = tip.position, &p = apex.position;
  if (side_of(t, b.position, p) <= 0 || side_of(b.position, p, t) <= 0) return false;
  if (side_of(t, p, a.position) <= 0 || side_of(p, a.position, t) <= 0) return false;
  const DRect before = plan_box({t, b.position, p}), after = plan_box({t, p, a.position});
  const NewLink links[] = {{b, apex, skipped}, {apex, tip, skipped}, {apex, a, skipped}};
  // Each question keeps to the links whose boxes meet its own box, as its own search would.
  DRect around = before;
  around.merge(after);
  for (const NewLink& link : links) around.merge(link.box);
  return !links_.any_of(around, [&](int id) {
    return (links_.meets(id, before) && holds(tip, b, apex, id)) ||
           (links_.meets(id, after) && holds(tip, apex, a, id)) ||
           std::ranges::any_of(links, [&](const NewLink& link) { return blocks(link, id); });
  });
}

bool Front2D::faces(int node, const DPoint3& point) const {
  const Node &corner = nodes_[node], &before = nodes_[corner.previous],
             &after = nodes_[corner.next];
  if (before.target == after.target) return true;
  const int of_arriving = side_of(before.position, corner.position, point);
  const int of_leaving = side_of(corner.position, after.position, point);
  return side_of(before.position, corner.position, after.position) > 0
             ? of_arriving > 0 && of_leaving > 0
             : of_arriving > 0 || of_leaving > 0;
}

double Front2D::hit_wall(int node, const DPoint3& direction, double limit) const {
  const Node& from = nodes_[node];
  nodes_near(plan_box({from.position, from.position + limit * direction}), [&](int id) {
    const Node &a = nodes_[id], &b = nodes_[a.next];
    if (a.target == from.target || b.target == from.target) return;
    DPoint3 hit;
    double along, distance;
    if (segment_line_intersection(a.position, b.position, from.position, direction, hit, along,
                                  distance, 0) &&
        distance > 0)
      limit = std::min(limit, distance);
  });
  return limit;
}

}  // namespace quorvex
