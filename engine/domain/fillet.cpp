// Rounding and bevelling the corners of paths.
#include <numbers>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/trace.h"
#include "engine/domain/domain.h"

namespace quorvex {
namespace {

/// One of a corner's two edges, seen from the corner.
struct Arm {
  const Curve& curve;
  bool outward;  ///< the curve starts at the corner

  double along(double distance) const { return outward ? distance : curve.length() - distance; }
  DPoint3 point(double distance) const { return curve.point(along(distance)); }
  DPoint3 tangent(double distance) const {
    return curve.tangent(along(distance)) * (outward ? 1 : -1);
  }
  /// The point `offset` to the left of the arm, and its derivative along the arm.
  std::pair<DPoint3, DPoint3> beside(double distance, double offset) const {
    const double bending = curve.curvature(along(distance)) * (outward ? 1 : -1);
    return {point(distance) + left_normal(tangent(distance)) * offset,
            tangent(distance) * (1 - offset * bending)};
  }
};

/// Moves the two distances to where the circle, `offset` to the left of arm a, touches both arms.
bool touch_circle(const Arm& a, const Arm& b, double offset, double tolerance, double& u,
                  double& w) {
  double miss = INFINITY;
  for (int i = 0; i < 50 && miss > 1e-9 * tolerance; ++i) {
    u = std::clamp(u, 0.0, a.curve.length());
    w = std::clamp(w, 0.0, b.curve.length());
    const auto [from_a, rate_a] = a.beside(u, offset);
    const auto [from_b, rate_b] = b.beside(w, -offset);
    miss = norm(from_b - from_a);
    u += cross_z(from_b - from_a, rate_b) / cross_z(rate_a, rate_b);
    w += cross_z(from_b - from_a, rate_a) / cross_z(rate_a, rate_b);
  }
  return miss <= tolerance && std::min(u, w) > 0;
}

class Corner {
 public:
  Corner(domain& plan, int mark, const LVector& loop_regions)
      : plan_(plan), mark_(mark), path_(peek(plan.edges[mark].loops, 1)), last_label_(path_) {
    while (last_label_ < loop_regions.size() && !loop_regions[last_label_ + 1]) ++last_label_;
  }

  void shape() {
    const auto [before, after] = neighbours();
    const double value = plan_.edges[mark_].fillet_value, tolerance = plan_.merge_distance;
    const bool round = plan_.edges[mark_].flags & EdgeFlag::fillet;
    plan_.edges[mark_].flags &= ~(EdgeFlag::fillet | EdgeFlag::bevel);
    if (!(value >= 0)) does_not_fit();
    if (value == 0) return drop_mark();
    const Arm a{plan_.edges[std::abs(before)].curve, before < 0};
    const Arm b{plan_.edges[std::abs(after)].curve, after > 0};
    if (std::min(a.curve.length(), b.curve.length()) <= tolerance) does_not_fit();
    const double turn =
        std::atan2(cross_z(b.tangent(0), a.tangent(0)), -dot(a.tangent(0), b.tangent(0)));
    double u = round ? value * std::tan(std::abs(turn) / 2) : value, w = u;
    if (std::abs(turn) < 1e-6 || u <= tolerance) return drop_mark();
    const double offset = turn > 0 ? -value : value;
    if ((round && !touch_circle(a, b, offset, tolerance, u, w)) ||
        u > a.curve.length() + tolerance || w > b.curve.length() + tolerance)
      does_not_fit();

    const DPoint3 p = a.point(u), q = b.point(w), centre = a.beside(u, offset).first;
    const int first = plan_.add_joint(p.x, p.y), last = plan_.add_joint(q.x, q.y);
    trim(before, before < 0, u, first);
    trim(after, after > 0, w, last);
    edge& mark = plan_.edges[mark_];
    if (round) {
      const DPoint3 from = p - centre, to = q - centre;
      double sweep = std::atan2(cross_z(from, to), dot(from, to));
      if (sweep * turn < 0) sweep += std::copysign(2 * std::numbers::pi, turn);
      mark.kind = EdgeKind::arc;
      mark.curve = Curve::arc({centre, value, value, std::atan2(from.y, from.x), sweep, 0});
      plan_.curved = true;
    }
    attach(mark_, first, last);
    plan_.grow_bounds(mark.curve.box());
  }

 private:
  [[noreturn]] void does_not_fit() const {
    const DPoint3& at = plan_.joints[plan_.edges[mark_].joint1].position;
    Parse_Error(plan_.edges[mark_].span,
                format_text("Fillet or Bevel does not fit at (%g,%g)", at.x, at.y));
  }

  /// The signed edges that lead into the corner and out of it.
  std::pair<int, int> neighbours() const {
    const LVector& path = peek(plan_.loops, path_).edges;
    const int at = path.find(mark_);
    if (path.size() < 3) does_not_fit();
    const int before = at > 1 ? path[at - 1] : path.back(), after = path[at % path.size() + 1];
    const DPoint3& corner = plan_.joints[plan_.edges[mark_].joint1].position;
    for (int joint : {plan_.end_of(before), plan_.start_of(after)})
      if (!plan_.joints[joint].near_point(corner, plan_.merge_box)) does_not_fit();
    return {before, after};
  }

  /// The mark's two joints coincide, and the layout merges them.
  void drop_mark() {
    edge& mark = plan_.edges[mark_];
    mark.flags &= ~EdgeFlag::live;
    for (int loop : std::exchange(mark.loops, {})) plan_.loops[loop].edges.remove(mark_);
    for (int joint : {mark.joint1, mark.joint2}) plan_.joints[joint].edges.remove(mark_);
  }

  void attach(int number, int first, int last) {
    edge& record = plan_.edges[number];
    for (int joint : {record.joint1, record.joint2}) plan_.joints[joint].edges.remove(number);
    for (int joint : {first, last}) plan_.joints[joint].edges.push_unique(number);
    record.joint1 = first;
    record.joint2 = last;
    record.curve.pin(plan_.joints[first].position, plan_.joints[last].position);
    record.length = record.curve.length();
  }

  /// An edge that this path and its labels alone use: a copy, when other paths need it whole.
  int own_edge(int sense) {
    const int number = std::abs(sense);
    const auto is_ours = [this](int loop) { return loop >= path_ && loop <= last_label_; };
    const LVector users = plan_.edges[number].loops;
    if (std::ranges::all_of(users, is_ours) && !plan_.loops[path_].edges.find(-sense))
      return number;
    const int copy = plan_.edges.push(edge{plan_.edges[number]});
    plan_.edges[copy].loops.clear();
    for (int loop : users) {
      LVector& path = plan_.loops[loop].edges;
      const int at = is_ours(loop) ? path.find(sense) : 0;
      if (!at) continue;
      path[at] = sense > 0 ? copy : -copy;
      plan_.edges[copy].loops.push(loop);
      if (!path.find(-sense)) plan_.edges[number].loops.remove(loop);
    }
    return copy;
  }

  void trim(int sense, bool at_start, double distance, int joint) {
    const int number = own_edge(sense);
    edge& arm = plan_.edges[number];
    arm.curve = at_start ? arm.curve.piece(distance, arm.length)
                         : arm.curve.piece(0, arm.length - distance);
    attach(number, at_start ? joint : arm.joint1, at_start ? arm.joint2 : joint);
  }

  domain& plan_;
  int mark_;
  int path_, last_label_;  ///< the loops of a path's labels follow its own
};

}  // namespace

void domain::filletize() {
  TraceScope trace{"domain::filletize"};
  const LVector owners = loop_regions();
  for (int number = 1; number <= edges.size(); ++number)
    if (edges[number].flags & (EdgeFlag::fillet | EdgeFlag::bevel))
      Corner{*this, number, owners}.shape();
}

}  // namespace quorvex
