// Tracing of level lines, by tangent steps with Newton corrections.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "baselib/runtime/trace.h"
#include "engine/domain/curve.h"

namespace quorvex {
namespace {

constexpr double kMaxTurning = 2 * std::numbers::pi / 180;
constexpr int kMaxSteps = 100000;

/// A point of the level line with its unit tangent.
struct Station {
  DPoint3 point, tangent;
};

double turning(const DPoint3& a, const DPoint3& b) {
  return std::abs(std::atan2(cross_z(a, b), dot(a, b)));
}

class LevelLine {
 public:
  LevelLine(ScalarField f, double scale) : f_(std::move(f)), scale_(scale) {}

  /// The point of the line near p, its tangent turned to agree with `heading`.
  std::optional<Station> settle(DPoint3 p, const DPoint3& heading) const {
    const double h = 1e-6 * scale_;
    const DPoint3 dx{h, 0, 0}, dy{0, h, 0};
    for (int i = 0; i < 30; ++i) {
      const double value = f_(p);
      const DPoint3 gradient{slope(f_(p - dx), value, f_(p + dx), h),
                             slope(f_(p - dy), value, f_(p + dy), h), 0};
      const double size = norm(gradient);
      if (!std::isfinite(value) || !std::isfinite(size) || size == 0) break;
      p = p - gradient * (value / size / size);
      if (std::abs(value) / size > 1e-10 * scale_ + 1e-15 * norm(p)) continue;
      const DPoint3 tangent = left_normal(gradient) * (1 / size);
      return Station{p, dot(tangent, heading) < 0 ? tangent * -1.0 : tangent};
    }
    return {};
  }

  /// One step of at most `length`, which is halved until the step turns little enough.
  std::optional<Station> advance(const Station& from, double& length) const {
    for (; length > 1e-9 * scale_; length /= 2) {
      const auto to = settle(from.point + from.tangent * length, from.tangent);
      if (!to) continue;
      const DPoint3 chord = to->point - from.point;
      if (turning(from.tangent, chord) + turning(chord, to->tangent) <= kMaxTurning) return to;
    }
    return {};
  }

 private:
  /// One-sided where the function ends, as a root does at its rim.
  static double slope(double before, double at, double after, double h) {
    if (!std::isfinite(before)) return (after - at) / h;
    if (!std::isfinite(after)) return (at - before) / h;
    return (after - before) / (2 * h);
  }

  ScalarField f_;
  double scale_;
};

/// Where the line starts across the wanted heading, the first step decides; where both ways gain
/// alike, the one towards the end is taken.
void choose_direction(const LevelLine& line, Station& start, const DPoint3& heading,
                      const DPoint3& chord) {
  if (std::abs(dot(start.tangent, heading)) > 1e-6) return;
  if (dot(start.tangent, chord) < 0) start.tangent = start.tangent * -1.0;
  const auto gains = [&](const Station& from) {
    double length = norm(chord) / 20;
    const auto to = line.advance(from, length);
    return to && dot(to->point - from.point, heading) > 0;
  };
  const Station reverse{start.point, start.tangent * -1.0};
  if (!gains(start) && gains(reverse)) start = reverse;
}

}  // namespace

std::optional<Curve> trace_curve(const ScalarField& f, const DPoint3& from, const DPoint3& to,
                                 unsigned flags) {
  TraceScope trace{"implicit_curve::trace_curve"};
  const DPoint3 first = in_plan(from), last = in_plan(to), chord = last - first;
  const double span = norm(chord);
  ScalarField level = f;
  if (flags & TraceFlag::adaptive)
    level = [&, a = f(first), b = f(last)](const DPoint3& p) {
      return f(p) - (a + (b - a) * dot(p - first, chord) / (span * span));
    };
  const LevelLine line{level, span};

  const auto axis = [flags](unsigned plus, unsigned minus) {
    return flags & plus ? 1.0 : flags & minus ? -1.0 : 0.0;
  };
  DPoint3 heading{axis(TraceFlag::plus_x, TraceFlag::minus_x),
                  axis(TraceFlag::plus_y, TraceFlag::minus_y), 0};
  if (norm(heading) == 0) heading = chord * (1 / span);
  auto here = line.settle(first, heading);
  const auto end = line.settle(last, heading);
  if (!here || !end || norm(here->point - first) > 1e-3 * span ||
      norm(end->point - last) > 1e-3 * span)
    return {};
  choose_direction(line, *here, heading, chord);

  const Station start = *here;
  std::vector<CurveKnot> knots{{0, start.point, start.tangent, 0}};
  const auto append = [&knots](const Station& at) {
    const CurveKnot& before = knots.back();
    const double angle = turning(before.slope, at.tangent);
    const double arc = norm(at.point - before.point) * (1 + angle * angle / 24);
    knots.push_back({before.u + arc, at.point, at.tangent, before.turning + angle});
  };
  double length = span / 20;
  const auto lies_ahead = [&](const DPoint3& p) {
    const DPoint3 gap = p - here->point;
    return norm(gap) <= 1.25 * length && turning(here->tangent, gap) <= 2 * kMaxTurning;
  };
  for (int step = 0; step < kMaxSteps; ++step) {
    length = std::min(2 * length, span / 20);
    const auto next = line.advance(*here, length);
    if (lies_ahead(end->point)) {
      append({end->point, end->tangent * (dot(end->tangent, here->tangent) < 0 ? -1.0 : 1.0)});
      return std::move(Curve::cubic(std::move(knots)).pin(first, last));
    }
    if (!next || (step > 0 && lies_ahead(start.point))) break;
    append(*(here = next));
  }
  return {};
}

}  // namespace quorvex
