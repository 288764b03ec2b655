// The edges that the segments of a path make: lines, arcs, splines and level lines.
#include <numbers>

#include "baselib/runtime/errors.h"
#include "engine/domain/domain.h"

namespace quorvex {
namespace {

constexpr double kPi = std::numbers::pi;

double direction(const DPoint3& v) { return std::atan2(v.y, v.x); }

/// From one angle to another the shorter way; within `slack` of a half turn, counter-clockwise.
double shorter_sweep(double from, double to, double slack) {
  const double sweep = std::remainder(to - from, 2 * kPi);
  return sweep < slack - kPi ? sweep + 2 * kPi : sweep;
}

ArcShape circular(const DPoint3& centre, const DPoint3& start, double sweep) {
  const double radius = norm(in_plan(start - centre));
  return {in_plan(centre), radius, radius, direction(start - centre), sweep, 0};
}

/// The signed number of an edge from one joint to the other that `matches`; it gains the name.
template <class Matches>
int reuse_edge(domain& plan, int from, int to, std::string_view name, Matches matches) {
  for (int number : plan.joints[from].edges) {
    edge& old = plan.edges[number];
    const int sense = old.joint1 == from ? number : -number;
    if (from == to || plan.end_of(sense) != to || !matches(old)) continue;
    if (!name.empty()) old.names.push_unique(std::string(name));
    return sense;
  }
  return 0;
}

void bend(domain& plan, int number, EdgeKind kind, Curve curve) {
  edge& bent = plan.edges[number];
  bent.kind = kind;
  curve.pin(plan.joints[bent.joint1].position, plan.joints[bent.joint2].position);
  bent.set_curve(std::move(curve));
  plan.grow_bounds(bent.curve.box());
  plan.curved = true;
}

[[noreturn]] void zero_radius(const TextLoc& span) { Parse_Error(span, "Zero-Radius arc"); }

}  // namespace

int domain::new_edge(int from, int to, std::string_view name) {
  edge made;
  made.joint1 = from;
  made.joint2 = to;
  made.base = edges.size() + 1;
  made.set_curve(Curve::line(joints[from].position, joints[to].position));
  if (!name.empty()) made.names.push(std::string(name));
  for (int joint : {from, to}) joints[joint].edges.push_unique(made.base);
  return edges.push(std::move(made));
}

int domain::make_line_edge(int from, int to, std::string_view name) {
  const int old = reuse_edge(*this, from, to, name, [](const edge& e) {
    return e.kind == EdgeKind::line && !(e.flags & (EdgeFlag::fillet | EdgeFlag::bevel));
  });
  return old ? old : new_edge(from, to, name);
}

void domain::move_edge_end(int number, int from, int to) {
  edge& moved = edges[number];
  (moved.joint1 == from ? moved.joint1 : moved.joint2) = to;
  if (moved.joint1 != from && moved.joint2 != from) joints[from].edges.remove(number);
  joints[to].edges.push_unique(number);
  moved.curve.pin(joints[moved.joint1].position, joints[moved.joint2].position);
  moved.length = moved.curve.length();
}

int domain::add_arc(int from, int to, EdgeKind kind, const ArcShape& shape, const TextLoc& span,
                    std::string_view name) {
  const double chord = norm(joints[to].position - joints[from].position);
  const double slack = 0.01 * std::min((shape.semi_a + shape.semi_b) / 2, chord);
  const int old = reuse_edge(*this, from, to, name, [&](const edge& e) {
    const ArcShape& other = e.curve.arc_shape();
    return e.kind == kind && norm(other.centre - shape.centre) <= slack &&
           std::abs(other.semi_a - shape.semi_a) <= slack &&
           std::abs(other.semi_b - shape.semi_b) <= slack &&
           norm(other.at(other.start + other.sweep / 2) -
                shape.at(shape.start + shape.sweep / 2)) <= slack;
  });
  if (old) return old;
  const int number = new_edge(from, to, name);
  edges[number].span = span;
  bend(*this, number, kind, Curve::arc(shape));
  return number;
}

int domain::make_arc_through(int from, int to, int beyond, const TextLoc& span,
                             std::string_view name) {
  const DPoint3 start = joints[from].position;
  const DPoint3 a = joints[to].position - start, b = joints[beyond].position - start;
  const double turn = cross_z(a, b);
  if (std::abs(turn) <= 1e-10 * norm(a) * norm(b)) return 0;
  const DPoint3 centre = start + left_normal(b * dot(a, a) - a * dot(b, b)) / (-2 * turn);
  // The angle at the third point is half of what the arc sweeps.
  const double sweep = 2 * std::atan2(turn, dot(b, b - a));
  return add_arc(from, to, EdgeKind::arc, circular(centre, start, sweep), span, name);
}

int domain::make_arc_about(int from, int to, const DPoint3& centre, double tilt,
                           const TextLoc& span, std::string_view name) {
  const DPoint3 p = in_plan(joints[from].position - centre),
                q = in_plan(joints[to].position - centre);
  const double radius = std::max(norm(p), norm(q));
  if (!(std::min(norm(p), norm(q)) > 0)) zero_radius(span);
  const double slack = std::max(merge_distance / radius, 1e-9);
  if (std::abs(norm(p) - norm(q)) <= std::max(merge_distance, 0.5e-8 * radius)) {
    const double sweep = shorter_sweep(direction(p), direction(q), slack);
    return add_arc(from, to, EdgeKind::arc, circular(centre, centre + p, sweep), span, name);
  }
  // Both ends satisfy A x^2 + B y^2 = 1 in the tilted axes.
  const double rotation = tilt * kPi / 180;
  const DPoint3 axis = DPoint3{std::cos(rotation), std::sin(rotation), 0} / radius;
  const double x1 = dot(axis, p), y1 = cross_z(axis, p), x2 = dot(axis, q), y2 = cross_z(axis, q);
  const double determinant = x1 * x1 * y2 * y2 - x2 * x2 * y1 * y1;
  const double A = (y2 * y2 - y1 * y1) / determinant, B = (x1 * x1 - x2 * x2) / determinant;
  if (std::abs(determinant) <= 1e-12 * (x2 * x2 + y2 * y2) * (x1 * x1 + y1 * y1) ||
      !(std::min(A, B) > 1e-12))
    Parse_Error(span,
                "Arc Specification is ambiguous\n"
                "(More than one ellipse satisfies the specification)");
  const double a = 1 / std::sqrt(A), b = 1 / std::sqrt(B), start = std::atan2(y1 / b, x1 / a);
  const double sweep = shorter_sweep(start, std::atan2(y2 / b, x2 / a), 0);
  return add_arc(from, to, EdgeKind::elliptic_arc,
                 {in_plan(centre), a * radius, b * radius, start, sweep, rotation}, span, name);
}

int domain::make_arc_of_radius(int from, int to, double radius, const TextLoc& span,
                               std::string_view name) {
  if (!(radius > 0)) zero_radius(span);
  const DPoint3 start = joints[from].position, chord = joints[to].position - start;
  const double half = norm(chord) / 2;
  if (half == 0 || 2 * half > 2 * radius + merge_distance) return 0;
  // Rounding in the chord of a half circle must not move its centre by the root of that error.
  const double depth =
      radius - half > 1e-14 * radius ? std::sqrt(radius * radius - half * half) : 0;
  const DPoint3 centre = start + chord / 2 + left_normal(chord) * (depth / (2 * half));
  return add_arc(from, to, EdgeKind::arc, circular(centre, start, 2 * std::atan2(half, depth)),
                 span, name);
}

int domain::make_arc_by_sweep(int from, const DPoint3& centre, double sweep, const TextLoc& span,
                              std::string_view name) {
  const ArcShape shape = circular(centre, joints[from].position, sweep);
  if (!(shape.semi_a > 0)) zero_radius(span);
  if (!(std::abs(sweep) > 0 && std::abs(sweep) <= 2 * kPi * (1 + 1e-9))) return 0;
  const DPoint3 end = shape.at(shape.start + sweep);
  const int to = add_joint(end.x, end.y);
  if (!joints[to].span.located()) joints[to].span = span;
  return add_arc(from, to, EdgeKind::arc, shape, span, name);
}

void domain::make_spline_edges(const LVector& joint_list, const LVector& edge_list) {
  if (edge_list.empty()) return;
  std::vector<DPoint3> points;
  for (int joint : joint_list) points.push_back(joints[joint].position);
  const std::vector<CurveKnot> knots = spline_knots(points, joint_list[1] == joint_list.back());
  for (int i = 1; i <= edge_list.size(); ++i) {
    CurveKnot first = knots[i - 1], second = knots[i];
    second.u -= std::exchange(first.u, 0);
    bend(*this, edge_list[i], EdgeKind::spline, Curve::cubic({first, second}));
  }
}

LVector domain::make_implicit_edge(int from, int to, const ScalarField& f, unsigned flags,
                                   const TextLoc& span, std::string_view name) {
  const DPoint3 start = joints[from].position, end = joints[to].position;
  const std::optional<Curve> traced = trace_curve(f, start, end, flags);
  if (!traced)
    Parse_Error(span, format_text("Curve cannot be traced from (%g,%g) to (%g,%g)", start.x,
                                  start.y, end.x, end.y));
  const std::vector<CurveKnot>& knots = traced->knots();
  const double turning = knots.back().turning;
  const int count = static_cast<int>(2 * turning / kPi + 1);
  LVector pieces;
  double done = 0;
  for (int k = 1; k <= count; ++k) {
    const auto cut = std::ranges::find_if(
        knots, [&](const CurveKnot& knot) { return knot.turning >= k * turning / count; });
    const double upto = k < count ? traced->nearest(cut->point) : traced->length();
    const DPoint3 point = traced->point(upto);
    const int joint = k < count ? new_joint_at(point.x, point.y) : to;
    pieces.push(new_edge(std::exchange(from, joint), joint, name));
    edges[pieces.back()].span = span;
    bend(*this, pieces.back(), EdgeKind::implicit, traced->piece(done, upto));
    done = upto;
  }
  return pieces;
}

}  // namespace quorvex
