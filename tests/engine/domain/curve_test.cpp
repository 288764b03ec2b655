#include <gtest/gtest.h>

#include "tests/support/captured_log.h"
#include "tests/support/drawn_plan.h"

namespace quorvex {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(Curve, AnEllipseIsAddressedByItsTrueArcLength) {
  const Curve ellipse = Curve::arc({{1, 2, 0}, 2, 1, 0.3, 2 * kPi, 0.4});
  EXPECT_NEAR(ellipse.length(), 9.688448220547675, 1e-11);
  EXPECT_NEAR(ellipse.swept_area({}), 2 * kPi, 1e-11);
  EXPECT_NEAR(ellipse.box().xmax, 1 + std::hypot(2 * std::cos(0.4), std::sin(0.4)), 1e-12);
  for (double s = 0.1; s < 9.5; s += 0.37) {
    EXPECT_NEAR(ellipse.piece(0.05, s).length(), s - 0.05, 1e-11);
    const DPoint3 beside = ellipse.point(s) + left_normal(ellipse.tangent(s)) * 0.2;
    EXPECT_NEAR(ellipse.nearest(beside), s, 1e-9);
    EXPECT_NEAR(spline_curve_distance(ellipse, beside.x, beside.y), 0.2, 1e-12);
  }
}

TEST(Curve, EachKindOfArcTakesTheRightWayRound) {
  DrawnPlan plan;
  const int east = plan.add_joint(1, 0), north = plan.add_joint(0, 1), west = plan.add_joint(-1, 0);
  const int south = plan.add_joint(0, -1), top = plan.add_joint(0, 2);
  const double h = std::sqrt(0.5);
  const std::pair<int, DPoint3> middles[] = {
      {plan.make_arc_through(east, north, west, {}), {h, h}},
      {plan.make_arc_through(east, south, north, {}), {h, -h}},
      {plan.make_arc_through(north, west, south, {}), {-h, h}},
      {plan.make_arc_about(east, west, {}, 0, {}), {0, 1}},
      {plan.make_arc_about(west, east, {}, 0, {}), {0, -1}},
      {plan.make_arc_of_radius(north, east, 1, {}), {1 - h, 1 - h}},
      {plan.make_arc_of_radius(north, south, 1, {}), {-1, 0}},
      {plan.make_arc_by_sweep(west, {}, kPi / 2, {}), {-h, -h}}};
  for (const auto& [number, middle] : middles) {
    ASSERT_GT(number, 0);
    const edge& arc = plan.edges[number];
    EXPECT_NEAR(norm(arc.move_dist(arc.length / 2) - middle), 0, 1e-12) << number;
  }
  EXPECT_EQ(plan.make_arc_about(north, east, {}, 0, {}), -middles[0].first);
  EXPECT_NEAR(plan.edges[plan.make_arc_about(east, top, {}, 0, {})].curve.swept_area({}), kPi / 2,
              1e-12);
  EXPECT_EQ(plan.make_arc_through(south, north, top, {}), 0);
  EXPECT_EQ(plan.make_arc_of_radius(east, west, 0.9, {}), 0);
  const testing_support::CapturedLog quiet;
  EXPECT_THROW(plan.make_arc_about(south, top, {}, 0, {}), RTException);
  EXPECT_THROW(plan.make_arc_of_radius(east, west, 0, {}), RTException);
}

TEST(Curve, SplinesHaveContinuousCurvatureAndNaturalEnds) {
  for (int pieces : {16, 9}) {
    DrawnPlan plan;
    LVector joints{plan.region().start(1, 0).here()}, edges;
    for (int i = 1; i <= pieces; ++i) {
      const double angle = (i + 0.2 * (i % 2)) * kPi / 8;
      joints.push(plan.add_joint(std::cos(angle), std::sin(angle)));
      edges.push(plan.new_edge(plan.here(), joints.back()));
      plan.draw(edges.back());
    }
    plan.make_spline_edges(joints, edges);
    for (int i = 1; i <= pieces; ++i)
      EXPECT_NEAR(plan.edges[i].curve.curvature(9), plan.edges[i % pieces + 1].curve.curvature(0),
                  1e-9);
    if (pieces == 16)
      EXPECT_NEAR(plan.build().area(1), kPi, 1e-3);
    else
      EXPECT_NEAR(plan.edges[1].curve.curvature(0), 0, 1e-9);
  }
}

TEST(Curve, LevelLinesAreTracedInTheDirectionGiven) {
  const auto circle = [](const DPoint3& p) { return p.x * p.x + p.y * p.y - 1; };
  const auto wave = [](const DPoint3& p) { return p.y - 0.2 * std::sin(2 * kPi * p.x) + 5; };
  const struct {
    ScalarField f;
    unsigned flags;
    DPoint end;
    double swept;
  } cases[] = {{circle, TraceFlag::plus_y, {0, 1}, kPi / 4},
               {circle, TraceFlag::minus_x, {0, 1}, kPi / 4},
               {circle, TraceFlag::minus_y, {0, 1}, -3 * kPi / 4},
               {wave, TraceFlag::minus_x | TraceFlag::adaptive, {0.5, 0}, -0.2 / kPi}};
  for (const auto& [f, flags, end, swept] : cases) {
    DrawnPlan plan;
    const int from = plan.add_joint(1, 0), to = plan.add_joint(end.x, end.y);
    int at = from;
    double area = 0;
    for (int piece : plan.make_implicit_edge(from, to, f, flags, {})) {
      EXPECT_EQ(plan.start_of(piece), std::exchange(at, plan.end_of(piece)));
      area += plan.edges[piece].curve.swept_area({});
    }
    EXPECT_EQ(at, to);
    EXPECT_NEAR(area, swept, 1e-6) << flags;
  }
  EXPECT_FALSE(trace_curve(circle, {1, 0}, {0, 1.1}, TraceFlag::plus_y));
  const auto two_rings = [&](const DPoint3& p) { return circle(p) * (circle(p) - 3); };
  EXPECT_FALSE(trace_curve(two_rings, {1, 0}, {0, 2}, TraceFlag::plus_y));
}

TEST(Curve, CornersAreRoundedOrCutOff) {
  const struct {
    unsigned flag;
    double value, area;
  } cases[] = {{EdgeFlag::fillet, 0.2, 1 - 0.04 * (4 - kPi)},
               {EdgeFlag::fillet, 0.5, kPi / 4},
               {EdgeFlag::fillet, 0, 1},
               {EdgeFlag::bevel, 0.2, 0.92}};
  for (const auto& [flag, value, area] : cases)
    for (double sense : {1, -1}) {
      DrawnPlan plan;
      plan.region().start(0, 0).line(1, 0).corner(flag, value).line(1, sense).corner(flag, value);
      plan.line(0, sense).corner(flag, value).close().corner(flag, value);
      EXPECT_NEAR(plan.build().area(1), area, 1e-12) << value;
    }
}

TEST(Curve, AFilletTouchesAnArcAndLeavesANeighboursEdgeWhole) {
  DrawnPlan plan;
  plan.region().box(0, -1, 1, 0).region().start(0, 0).line(1, 0).corner(EdgeFlag::fillet, 0.2);
  const int fillet = plan.edges.size();
  plan.draw(plan.make_arc_about(plan.here(), plan.add_joint(0, 1), {}, 0, {})).close().build();
  const DPoint3 centre = plan.edges[fillet].curve.arc_shape().centre;
  EXPECT_NEAR(centre.y, 0.2, 1e-12);
  EXPECT_NEAR(norm(centre), 0.8, 1e-12);
  EXPECT_NEAR(plan.area(1), 1, 1e-12);
  const double angle = std::asin(0.25);
  EXPECT_NEAR(plan.area(2), (kPi / 2 - angle) / 2 + centre.x * 0.1 + 0.02 * (kPi / 2 + angle),
              1e-12);
}

}  // namespace
}  // namespace quorvex
