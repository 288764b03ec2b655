// Plane curves addressed by arc length: the geometry behind every edge of a domain.
#pragma once

#include <functional>
#include <optional>
#include <vector>

#include "baselib/vectors/points.h"

namespace quorvex {

/// A function of position.
using ScalarField = std::function<double(const DPoint3&)>;

/// centre + R(rotation) (a cos t, b sin t) for t from `start` over the signed `sweep`; radians.
struct ArcShape {
  DPoint3 centre{};
  double semi_a = 0, semi_b = 0;
  double start = 0, sweep = 0, rotation = 0;

  DPoint3 at(double angle) const;
};

/// A point of a piecewise cubic Hermite curve.
struct CurveKnot {
  double u = 0;  ///< the curve's parameter, ascending
  DPoint3 point{};
  DPoint3 slope{};     ///< derivative by u
  double turning = 0;  ///< of traced curves: the absolute angle turned since the first knot
};

/// A line, an elliptic arc or a piecewise cubic in the plane z = 0. The z of arguments is ignored
/// and distances along the curve are clamped to its ends. Const operations are thread-safe.
class Curve {
 public:
  /// Between two samples the curve turns by at most 2 degrees and is monotone in x and in y, so
  /// the box of the samples is the box of the curve.
  struct Sample {
    double t;  ///< parameter, 0 to 1
    double s;  ///< arc length
    DPoint3 point;
  };

  Curve() = default;
  static Curve line(const DPoint3& from, const DPoint3& to);
  static Curve arc(const ArcShape& shape);
  static Curve cubic(std::vector<CurveKnot> knots);

  /// Makes the curve start and end exactly at these points by blending the misses in linearly.
  Curve& pin(const DPoint3& from, const DPoint3& to);
  /// The part between two distances.
  Curve piece(double from, double to) const;

  bool straight() const { return form_ == Form::line; }
  double length() const { return table_.empty() ? 0 : table_.back().s; }
  DPoint3 point(double s) const;
  /// The unit tangent.
  DPoint3 tangent(double s) const;
  /// Positive where the curve turns left.
  double curvature(double s) const;
  /// The distance along the curve of its point nearest to p.
  double nearest(const DPoint3& p) const;
  /// As `nearest`, when the answer is known to lie close to the step from sample `step` to the
  /// next.
  double nearest_around(const DPoint3& p, int step) const;
  double distance(const DPoint3& p) const;
  /// The signed area that the ray from `origin` sweeps along the curve.
  double swept_area(const DPoint3& origin) const;
  DRect3 box() const;

  const std::vector<Sample>& table() const { return table_; }
  const ArcShape& arc_shape() const { return arc_; }
  const std::vector<CurveKnot>& knots() const { return knots_; }

 private:
  enum class Form : unsigned char { line, arc, cubic };
  /// Position and its first two derivatives by the parameter.
  struct Jet {
    DPoint3 point, first, second;
  };

  Jet unpinned(double t) const;
  Jet jet(double t) const;
  double length_between(double t0, double t1) const;
  double parameter(double s) const;
  void tabulate();
  void tabulate_to(double t, int depth);

  Form form_ = Form::line;
  ArcShape arc_;
  std::vector<CurveKnot> knots_;
  DPoint3 start_miss_{}, end_miss_{};
  std::vector<Sample> table_;
};

/// The signed distance of (x, y) from the curve, positive on its left.
double spline_curve_distance(const Curve& curve, double x, double y);
/// The unit normal pointing to the right at the curve's point nearest to (x, y).
DPoint3 spline_curve_normal(const Curve& curve, double x, double y);

/// The knots of the C2 cubic spline through distinct consecutive points, parametrised by chord
/// length. Its ends are natural unless it is `closed`, when the last point repeats the first.
std::vector<CurveKnot> spline_knots(const std::vector<DPoint3>& points, bool closed);

/// How an implicit curve is stated and in which direction it leaves its start.
namespace TraceFlag {
inline constexpr unsigned plus_x = 1, minus_x = 2, plus_y = 4, minus_y = 8;
/// The level runs linearly along the chord from the start's value to the end's.
inline constexpr unsigned adaptive = 16;
/// The level is zero.
inline constexpr unsigned equation = 32;
}  // namespace TraceFlag

/// Follows a level line of f from one point to another; nothing when it does not lead there.
std::optional<Curve> trace_curve(const ScalarField& f, const DPoint3& from, const DPoint3& to,
                                 unsigned flags);

/// The z component of the cross product.
inline double cross_z(const DPoint3& a, const DPoint3& b) { return a.x * b.y - a.y * b.x; }
inline DPoint3 in_plan(const DPoint3& p) { return {p.x, p.y, 0}; }
/// The vector turned a quarter turn counter-clockwise.
inline DPoint3 left_normal(const DPoint3& v) { return {-v.y, v.x, 0}; }

}  // namespace quorvex
