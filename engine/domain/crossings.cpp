// Where the edges of a plan cross or touch each other.
#include <map>

#include "engine/domain/planar_graph.h"

namespace quorvex::planar_graph {
namespace {

/// A point at which two edges are `gap` apart.
struct Meeting {
  double gap;
  DPoint3 point;
};

/// One step of a curve's table.
struct Piece {
  const Curve& curve;
  int index;

  const Curve::Sample& first() const { return curve.table()[index]; }
  const Curve::Sample& last() const { return curve.table()[index + 1]; }
  double length() const { return last().s - first().s; }
  DPoint3 nearest(const DPoint3& p) const { return curve.point(curve.nearest_around(p, index)); }
  /// The signed distance of p, the curve being continued straight beyond its ends.
  double offset(const DPoint3& p) const {
    const double s = curve.nearest_around(p, index);
    return cross_z(curve.tangent(s), p - curve.point(s));
  }
};

void cross_lines(const Piece& a, const Piece& b, std::vector<Meeting>& found) {
  const DPoint3 along_a = a.last().point - a.first().point, gap = b.first().point - a.first().point;
  const DPoint3 along_b = b.last().point - b.first().point;
  const double turn = cross_z(along_a, along_b);
  const double s = cross_z(gap, along_b) / turn, t = cross_z(gap, along_a) / turn;
  if (s > 0 && s < 1 && t > 0 && t < 1) found.push_back({0, a.first().point + along_a * s});
}

/// Along the short piece a, its signed distance from b is close to a parabola: it has one zero,
/// two, or a least value.
void meet_curves(const Piece& a, const Piece& b, double tolerance, std::vector<Meeting>& found) {
  const auto offset = [&](double s) { return b.offset(a.curve.point(s)); };
  const auto note = [&](double s) {
    const DPoint3 on_a = a.curve.point(s), on_b = b.nearest(on_a);
    // A straight wall stays straight.
    const double gap = norm(on_a - on_b);
    if (gap <= tolerance) found.push_back({gap, b.curve.straight() ? on_b : on_a});
  };
  const auto note_zero = [&](double negative, double positive) {
    for (int i = 0; i < 48; ++i) {
      const double middle = (negative + positive) / 2;
      (offset(middle) < 0 ? negative : positive) = middle;
    }
    note(positive);
  };
  const double from = a.first().s, to = a.last().s, at_from = offset(from), at_to = offset(to);
  if (at_from * at_to < 0) return at_from < 0 ? note_zero(from, to) : note_zero(to, from);

  const double side = at_from + at_to < 0 ? -1 : 1, middle = (from + to) / 2;
  const double bend = side * (at_from + at_to - 2 * offset(middle));
  if (!(bend > 0)) return note(side * at_from < side * at_to ? from : to);
  const double lowest =
      std::clamp(middle + (to - from) * side * (at_from - at_to) / (4 * bend), from, to);
  if (side * offset(lowest) >= -tolerance) return note(lowest);
  for (double end : {from, to}) side > 0 ? note_zero(lowest, end) : note_zero(end, lowest);
}

/// Whether two curves stay within the tolerance of each other between two points on both.
bool stay_together(const Curve& a, const Curve& b, const DPoint3& p, const DPoint3& q,
                   double tolerance) {
  if (norm(p - q) <= tolerance) return true;
  const double from = a.nearest(p), to = a.nearest(q);
  for (int i = 1; i < 8; ++i)
    if (b.distance(a.point(std::lerp(from, to, i / 8.0))) > tolerance) return false;
  return true;
}

std::vector<DPoint3> shared_joints(const domain& plan, const edge& a, const edge& b) {
  std::vector<DPoint3> points;
  for (int joint : {a.joint1, a.joint2})
    if (joint == b.joint1 || joint == b.joint2) points.push_back(plan.joints[joint].position);
  return points;
}

}  // namespace

void add_crossings(domain& plan, const EdgeSteps& steps) {
  const double tolerance = plan.merge_distance;
  std::map<std::pair<int, int>, std::vector<Meeting>> meetings;
  std::vector<Meeting> found;
  for (int id = 0; id < steps.size(); ++id) {
    const edge& own = plan.edges[steps[id].edge];
    const Piece a{own.curve, steps[id].index};
    const DRect3 box = padded(box_around(a.first().point).extend(a.last().point), tolerance);
    steps.tree().search(box, [&](int other_id) {
      const edge& other = plan.edges[steps[other_id].edge];
      if (other_id <= id) return true;
      const Piece b{other.curve, steps[other_id].index};
      found.clear();
      if (&own == &other) {
        // Only a curve that has turned round can meet itself.
        if (b.index - a.index > 45) meet_curves(a, b, tolerance, found);
      } else if (a.curve.straight() && b.curve.straight()) {
        if (shared_joints(plan, own, other).empty()) cross_lines(a, b, found);
      } else {
        a.length() < b.length() ? meet_curves(a, b, tolerance, found)
                                : meet_curves(b, a, tolerance, found);
      }
      for (const Meeting& meeting : found)
        meetings[{steps[id].edge, steps[other_id].edge}].push_back(meeting);
      return true;
    });
  }
  for (auto& [pair, list] : meetings) {
    const edge &a = plan.edges[pair.first], &b = plan.edges[pair.second];
    std::vector<DPoint3> known = &a == &b ? std::vector<DPoint3>{} : shared_joints(plan, a, b);
    std::ranges::sort(list, {}, [](const Meeting& m) {
      return std::tuple{m.gap, m.point.x, m.point.y};
    });
    for (const Meeting& meeting : list) {
      // Tangent curves are close over a stretch, which needs one joint only.
      if (std::ranges::any_of(known, [&](const DPoint3& point) {
            return stay_together(a.curve, b.curve, point, meeting.point, tolerance);
          }))
        continue;
      plan.add_joint(meeting.point.x, meeting.point.y);
      known.push_back(meeting.point);
    }
  }
}

}  // namespace quorvex::planar_graph
