#include "engine/domain/curve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/domain/box_tree.h"

namespace quorvex {
namespace {

constexpr double kStepTurning = 2 * std::numbers::pi / 180;
constexpr int kMaxHalvings = 16;

/// The three-point Gauss rule, ample for a step that turns by two degrees.
template <class F>
double integrate(double from, double to, F f) {
  const double middle = (from + to) / 2, half = (to - from) / 2, offset = half * std::sqrt(0.6);
  return half * (5 * f(middle - offset) + 8 * f(middle) + 5 * f(middle + offset)) / 9;
}

double angle_between(const DPoint3& a, const DPoint3& b) {
  return std::abs(std::atan2(cross_z(a, b), dot(a, b)));
}

DPoint3 rotated(double x, double y, double angle) {
  if (angle == 0) return {x, y, 0};
  const double c = std::cos(angle), s = std::sin(angle);
  return {c * x - s * y, s * x + c * y, 0};
}

/// The fraction of the way from a to b of the segment's point nearest to p.
double chord_fraction(const DPoint3& a, const DPoint3& b, const DPoint3& p) {
  const double squared = dot(b - a, b - a);
  return squared > 0 ? std::clamp(dot(p - a, b - a) / squared, 0.0, 1.0) : 0;
}

/// Solves a tridiagonal system; `lower[0]` and the last of `upper` are not used.
template <class T>
std::vector<T> solve_tridiagonal(const std::vector<double>& lower, std::vector<double> diagonal,
                                 const std::vector<double>& upper, std::vector<T> x) {
  const int n = static_cast<int>(x.size());
  for (int i = 1; i < n; ++i) {
    const double factor = lower[i] / diagonal[i - 1];
    diagonal[i] -= factor * upper[i - 1];
    x[i] = x[i] - x[i - 1] * factor;
  }
  for (int i = n - 1; i >= 0; --i)
    x[i] = (i + 1 < n ? x[i] - x[i + 1] * upper[i] : x[i]) * (1 / diagonal[i]);
  return x;
}

}  // namespace

DPoint3 ArcShape::at(double angle) const {
  return centre + rotated(semi_a * std::cos(angle), semi_b * std::sin(angle), rotation);
}

Curve Curve::line(const DPoint3& from, const DPoint3& to) { return Curve{}.pin(from, to); }

Curve Curve::arc(const ArcShape& shape) {
  Curve curve;
  curve.form_ = Form::arc;
  curve.arc_ = shape;
  curve.arc_.centre.z = 0;
  curve.tabulate();
  return curve;
}

Curve Curve::cubic(std::vector<CurveKnot> knots) {
  Curve curve;
  curve.form_ = Form::cubic;
  curve.knots_ = std::move(knots);
  curve.tabulate();
  return curve;
}

Curve& Curve::pin(const DPoint3& from, const DPoint3& to) {
  const DPoint3 first = in_plan(from), last = in_plan(to);
  start_miss_ = first - unpinned(0).point;
  end_miss_ = last - unpinned(1).point;
  tabulate();
  table_.front().point = first;
  table_.back().point = last;
  return *this;
}

Curve Curve::piece(double from, double to) const {
  if (straight() || to <= from) return line(point(from), point(to));
  const double t0 = parameter(from), t1 = parameter(to);
  Curve part;
  part.form_ = form_;
  if (form_ == Form::arc) {
    part.arc_ = arc_;
    part.arc_.start += t0 * arc_.sweep;
    part.arc_.sweep *= t1 - t0;
  } else {
    const double first = knots_.front().u, range = knots_.back().u - first;
    const auto knot_at = [&](double t) {
      const Jet at = unpinned(t);
      return CurveKnot{first + t * range, at.point, at.first * (1 / range)};
    };
    const CurveKnot start = knot_at(t0), end = knot_at(t1);
    // A knot very close to a cut would leave an interval too short to differentiate across.
    const double margin = 1e-7 * (end.u - start.u);
    part.knots_.push_back(start);
    for (const CurveKnot& knot : knots_)
      if (knot.u > start.u + margin && knot.u < end.u - margin) part.knots_.push_back(knot);
    part.knots_.push_back(end);
  }
  return std::move(part.pin(point(from), point(to)));
}

Curve::Jet Curve::unpinned(double t) const {
  if (form_ == Form::line) return {};
  if (form_ == Form::arc) {
    const double angle = arc_.start + t * arc_.sweep, c = std::cos(angle), s = std::sin(angle);
    const DPoint3 radius = rotated(arc_.semi_a * c, arc_.semi_b * s, arc_.rotation);
    return {arc_.centre + radius,
            rotated(-arc_.semi_a * s, arc_.semi_b * c, arc_.rotation) * arc_.sweep,
            radius * (-arc_.sweep * arc_.sweep)};
  }
  const double range = knots_.back().u - knots_.front().u, u = knots_.front().u + t * range;
  const auto b = std::partition_point(knots_.begin() + 1, knots_.end() - 1,
                                      [u](const CurveKnot& knot) { return knot.u <= u; });
  const auto a = b - 1;
  const double h = b->u - a->u, w = u - a->u;
  const DPoint3 mean = (b->point - a->point) * (1 / h);
  const DPoint3 square = (mean * 3 - a->slope * 2 - b->slope) * (1 / h);
  const DPoint3 cube = (a->slope + b->slope - mean * 2) * (1 / (h * h));
  return {a->point + (a->slope + (square + cube * w) * w) * w,
          (a->slope + (square * 2 + cube * (3 * w)) * w) * range,
          (square * 2 + cube * (6 * w)) * (range * range)};
}

Curve::Jet Curve::jet(double t) const {
  Jet at = unpinned(t);
  const DPoint3 drift = end_miss_ - start_miss_;
  at.point = at.point + start_miss_ + drift * t;
  at.first = at.first + drift;
  return at;
}

double Curve::length_between(double t0, double t1) const {
  if (straight()) return (t1 - t0) * norm(end_miss_ - start_miss_);
  return integrate(t0, t1, [this](double t) { return norm(jet(t).first); });
}

void Curve::tabulate() {
  table_.assign(1, {0, 0, jet(0).point});
  if (straight()) {
    table_.push_back({1, length_between(0, 1), end_miss_});
  } else if (form_ == Form::arc) {
    const int steps = static_cast<int>(std::abs(arc_.sweep) / kStepTurning * 1.01) + 1;
    for (int i = 1; i <= steps; ++i) tabulate_to(static_cast<double>(i) / steps, 0);
  } else {
    const double first = knots_.front().u, range = knots_.back().u - first;
    for (std::size_t i = 1; i < knots_.size(); ++i) {
      tabulate_to(((knots_[i - 1].u + knots_[i].u) / 2 - first) / range, 0);
      tabulate_to((knots_[i].u - first) / range, 0);
    }
  }
}

void Curve::tabulate_to(double t, int depth) {
  const double from = table_.back().t, middle = (from + t) / 2;
  const DPoint3 a = jet(from).first, m = jet(middle).first, b = jet(t).first;
  if (depth < kMaxHalvings && angle_between(a, m) + angle_between(m, b) > kStepTurning) {
    tabulate_to(middle, depth + 1);
    tabulate_to(t, depth + 1);
    return;
  }
  const auto append = [this](double at) {
    const Sample& last = table_.back();
    if (at > last.t) table_.push_back({at, last.s + length_between(last.t, at), jet(at).point});
  };
  for (double DPoint3::*axis : {&DPoint3::x, &DPoint3::y}) {
    const double least = 1e-9 * norm(m);
    if (a.*axis * b.*axis >= 0 || std::min(std::abs(a.*axis), std::abs(b.*axis)) < least) continue;
    double low = from, high = t;
    for (int i = 0; i < 32; ++i) {
      const double trial = (low + high) / 2;
      (jet(trial).first.*axis * a.*axis > 0 ? low : high) = trial;
    }
    append(low);
  }
  append(t);
}

double Curve::parameter(double s) const {
  if (s <= 0) return 0;
  if (s >= length()) return 1;
  if (straight()) return s / length();
  const auto b = std::partition_point(table_.begin() + 1, table_.end() - 1,
                                      [s](const Sample& sample) { return sample.s <= s; });
  const auto a = b - 1;
  double t = a->t + (b->t - a->t) * (s - a->s) / (b->s - a->s);
  for (int i = 0; i < 8; ++i) {
    const double excess = a->s + length_between(a->t, t) - s, speed = norm(jet(t).first);
    if (std::abs(excess) <= 1e-15 * length() || speed == 0) break;
    t = std::clamp(t - excess / speed, a->t, b->t);
  }
  return t;
}

DPoint3 Curve::point(double s) const {
  if (table_.empty()) return {};
  if (s <= 0) return table_.front().point;
  if (s >= length()) return table_.back().point;
  return jet(parameter(s)).point;
}

DPoint3 Curve::tangent(double s) const {
  const DPoint3 first = jet(parameter(s)).first;
  const double speed = norm(first);
  return speed > 0 ? first * (1 / speed) : first;
}

double Curve::curvature(double s) const {
  const Jet at = jet(parameter(s));
  const double speed = norm(at.first);
  return speed > 0 ? cross_z(at.first, at.second) / (speed * speed * speed) : 0;
}

double Curve::nearest(const DPoint3& p) const {
  if (table_.empty()) return 0;
  const DPoint3 q = in_plan(p);
  int best = 0;
  double least = INFINITY;
  for (int i = 0; i + 1 < static_cast<int>(table_.size()); ++i) {
    const DPoint3 &a = table_[i].point, &b = table_[i + 1].point;
    const DPoint3 gap = a + (b - a) * chord_fraction(a, b, q) - q;
    if (dot(gap, gap) < least) least = dot(gap, gap), best = i;
  }
  return nearest_around(q, best);
}

double Curve::nearest_around(const DPoint3& p, int step) const {
  const DPoint3 q = in_plan(p);
  const Sample &a = table_[step], &b = table_[step + 1];
  const double fraction = chord_fraction(a.point, b.point, q);
  if (straight()) return fraction * length();
  const int first = std::max(step - 2, 0);
  const int last = std::min(step + 3, static_cast<int>(table_.size()) - 1);
  double t = a.t + fraction * (b.t - a.t);
  for (int i = 0; i < 20; ++i) {
    const Jet at = jet(t);
    const DPoint3 gap = at.point - q;
    // Near the centre of curvature the distance is flat, and Newton's step unbounded.
    const double speed2 = dot(at.first, at.first);
    const double stiffness = std::max(speed2 + dot(gap, at.second), 0.05 * speed2);
    if (stiffness == 0) break;
    const double previous = t;
    t = std::clamp(t - dot(gap, at.first) / stiffness, table_[first].t, table_[last].t);
    if (std::abs(t - previous) < 1e-13) break;
  }
  int i = first;
  while (i < last && table_[i + 1].t <= t) ++i;
  return table_[i].s + length_between(table_[i].t, t);
}

double Curve::distance(const DPoint3& p) const { return norm(point(nearest(p)) - in_plan(p)); }

double Curve::swept_area(const DPoint3& origin) const {
  if (straight()) return cross_z(start_miss_ - origin, end_miss_ - origin) / 2;
  double area = 0;
  for (std::size_t i = 1; i < table_.size(); ++i)
    area += integrate(table_[i - 1].t, table_[i].t, [&](double t) {
      const Jet at = jet(t);
      return cross_z(at.point - origin, at.first) / 2;
    });
  return area;
}

DRect3 Curve::box() const {
  DRect3 box = kEmptyBox;
  for (const Sample& sample : table_) box.extend(sample.point);
  return box;
}

double spline_curve_distance(const Curve& curve, double x, double y) {
  const DPoint3 p{x, y, 0};
  const double s = curve.nearest(p);
  const DPoint3 gap = p - curve.point(s);
  return std::copysign(norm(gap), cross_z(curve.tangent(s), gap));
}

DPoint3 spline_curve_normal(const Curve& curve, double x, double y) {
  return left_normal(curve.tangent(curve.nearest({x, y, 0}))) * -1.0;
}

std::vector<CurveKnot> spline_knots(const std::vector<DPoint3>& points, bool closed) {
  const int pieces = static_cast<int>(points.size()) - 1;
  closed = closed && pieces >= 3;
  std::vector<CurveKnot> knots(pieces + 1);
  for (int i = 0; i <= pieces; ++i) {
    knots[i].point = in_plan(points[i]);
    if (i > 0) knots[i].u = knots[i - 1].u + norm(knots[i].point - knots[i - 1].point);
  }
  // Continuity of the second derivative, written for the slopes; at a natural end the missing
  // piece simply contributes nothing.
  const int n = closed ? pieces : pieces + 1;
  std::vector<double> lower(n), diagonal(n), upper(n);
  std::vector<DPoint3> rhs(n);
  for (int i = 0; i < pieces; ++i) {
    const int next = (i + 1) % n;
    const double weight = 1 / (knots[i + 1].u - knots[i].u);
    upper[i] = lower[next] = weight;
    for (int row : {i, next}) {
      diagonal[row] += 2 * weight;
      rhs[row] = rhs[row] + (knots[i + 1].point - knots[i].point) * (3 * weight * weight);
    }
  }
  // The two corner entries of the cyclic system are a rank-one update (Sherman-Morrison).
  const double corner = closed ? lower[0] : 0;
  diagonal[0] -= corner;
  diagonal[n - 1] -= corner;
  std::vector<DPoint3> slopes = solve_tridiagonal(lower, diagonal, upper, rhs);
  if (closed) {
    std::vector<double> ends(n);
    ends[0] = ends[n - 1] = corner;
    const std::vector<double> z = solve_tridiagonal(lower, diagonal, upper, ends);
    const DPoint3 excess = (slopes[0] + slopes[n - 1]) * (1 / (1 + z[0] + z[n - 1]));
    for (int i = 0; i < n; ++i) slopes[i] = slopes[i] - excess * z[i];
  }
  for (int i = 0; i <= pieces; ++i) knots[i].slope = slopes[i % n];
  return knots;
}

}  // namespace quorvex
