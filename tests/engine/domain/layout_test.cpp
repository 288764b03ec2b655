#include <gtest/gtest.h>

#include <random>

#include "tests/support/captured_log.h"
#include "tests/support/drawn_plan.h"

namespace quorvex {
namespace {

constexpr double kPi = std::numbers::pi;

int live_edges(const domain& plan) {
  return static_cast<int>(std::ranges::count_if(plan.edges, &edge::live));
}

TEST(Layout, LaterRegionsOverlayEarlierOnes) {
  DrawnPlan squares;
  squares.region().box(0, 0, 2, 2).region().box(1, 1, 3, 3).build();
  EXPECT_DOUBLE_EQ(squares.area(1), 3);
  EXPECT_DOUBLE_EQ(squares.area(2), 4);
  EXPECT_EQ(squares.joints[squares.find_joint({2, 1})].regions.size(), 2);
  EXPECT_EQ(squares.find_joint({2, 2}), 0);
  EXPECT_EQ(live_edges(squares), 10);

  DrawnPlan discs;
  discs.region().circle(0, 0, 1).region().circle(1, 0, 1, 0.3).build();
  EXPECT_NEAR(discs.area(1), kPi / 3 + std::sqrt(0.75), 1e-12);

  DrawnPlan nested;
  nested.region().circle(0, 0, 0.5).region().box(-4, -4, 4, 4).circle(3, 3, 0.5);
  nested.exclude().box(-2, -2, 2, 2).region().circle(0, 0, 1).build();
  EXPECT_TRUE(nested.regions[1].layervoid);
  EXPECT_NEAR(nested.area(2), 48 - kPi / 4, 1e-11);
  EXPECT_NEAR(nested.area(4), kPi, 1e-12);
  EXPECT_EQ(nested.find_region({1.5, 0}), 0);
  EXPECT_EQ(nested.find_region({-4, 0}), 2);
  EXPECT_EQ(nested.find_region({4, 4}), 2);
}

TEST(Layout, APartlySharedWallKeepsItsConditionOnEveryPiece) {
  DrawnPlan plan;
  plan.region().condition(BcKind::value, 1).box(0, 0, 4, 4);
  plan.region().condition(BcKind::natural).box(1, 0, 2, 1).build();
  ASSERT_EQ(plan.loops[1].edges.size(), 6);
  int at = plan.start_of(plan.loops[1].edges[1]);
  for (int sense : plan.loops[1].edges) {
    EXPECT_EQ(plan.start_of(sense), std::exchange(at, plan.end_of(sense)));
    EXPECT_EQ((*plan.conditions)[plan.edge_bc(std::abs(sense), 1)].kind, BcKind::value);
  }
  EXPECT_EQ(live_edges(plan), 9);
}

TEST(Layout, ATangencyMakesOneJoint) {
  for (double from_angle : {0.0, 0.3, 1e-4, 2e-3}) {
    DrawnPlan plan;
    plan.region().box(-1, -1, 1, 1).region().circle(0, 0, 1, from_angle);
    plan.region().circle(0.3, 0.4, 0.5, from_angle).build();
    // A wall gives way to a joint within the merge distance of it.
    EXPECT_NEAR(plan.area(1), 4 - kPi, 8 * plan.merge_distance) << from_angle;
    EXPECT_NEAR(plan.area(3), kPi / 4, 1e-6) << from_angle;
    EXPECT_EQ(plan.layout.patches.size(), 6) << from_angle;
  }
}

TEST(Layout, FeaturesAndNodePointsSurviveInsideOnly) {
  DrawnPlan plan;
  plan.region().box(0, 0, 2, 1).region().box(1, 0, 2, 1).node_point(0.5, 0.2).node_point(0.5, 1);
  plan.feature().condition(BcKind::jump).start(-5, 0.5).line(1.5, 0.5).build();
  double length = 0;
  for (int number : plan.loops[3].edges) {
    length += plan.edges[number].length;
    EXPECT_EQ(plan.edges[number].flags, EdgeFlag::live | EdgeFlag::feature | EdgeFlag::jump);
  }
  EXPECT_DOUBLE_EQ(length, 1.5);
  EXPECT_DOUBLE_EQ(plan.size(), 2);
  EXPECT_EQ(plan.joints[plan.find_joint({0.5, 0.2})].regions, LVector{1});
  EXPECT_EQ(plan.joints[plan.find_joint({0.5, 1})].edges.size(), 2);
}

TEST(Layout, PeriodicWallsAreCutAlikeAndPaired) {
  DrawnPlan plan;
  plan.region().start(0, 0).shifted(0, 1).line(0.3, 0).line(1, 0).mapped({});
  plan.condition(BcKind::value).line(1, 0.6).line(1, 1).line(0, 1).shifted(1).close().build();
  EXPECT_EQ(live_edges(plan), 8);
  for (const edge& e : plan.edges) {
    const edge& image = plan.edges[e.image];
    EXPECT_NE(e.periodic, image.periodic);
    EXPECT_EQ(e.tag, 0);
    EXPECT_TRUE(plan.maps[e.map].image_match(image.move_dist(image.length / 2),
                                             e.move_dist(e.length / 2), e.periodic));
  }
}

TEST(Layout, OneDimension) {
  DrawnPlan plan;
  plan.dimension = 1;
  plan.region().start(4).line(0).region().start(1).line(2).exclude().start(3).line(5);
  plan.shifted(3).mapped({});
  plan.maps[1].point_map = true;
  plan.maps[1].joint_pairs.add(plan.find_joint({0, 0}), 0);
  plan.regions[2].inactive = {1};
  plan.build();
  for (auto [x, region] : {std::pair{0.5, 1}, {1.5, 2}, {2.5, 1}, {3.5, 0}})
    EXPECT_EQ(plan.find_region({x, 0}), region);
  for (const edge& e : plan.edges) EXPECT_TRUE(!e.live() || e.curve.tangent(0).x == 1);
  EXPECT_EQ(plan.size(), 3);
  EXPECT_EQ(plan.joints[plan.find_joint({0, 0})].image, plan.find_joint({3, 0}));
  EXPECT_EQ(plan.materials, 2);
  EXPECT_EQ(plan.var_in_region[1], (BVector{1, 0, 0}));
}

TEST(Layout, ScriptErrors) {
  using Draw = void (*)(DrawnPlan&);
  const std::pair<const char*, Draw> cases[] = {
      {"Region 1 boundary is not closed at (0,0)",
       [](DrawnPlan& p) { p.start(0, 0).line(1, 0).line(1, 1); }},
      {"The domain is empty", [](DrawnPlan& p) { p.box(0, 0, 1, 1).exclude().box(-1, -1, 2, 2); }},
      {"The domain is empty", [](DrawnPlan&) {}},
      {"Fillet or Bevel does not fit at (1,0)",
       [](DrawnPlan& p) {
         p.start(0, 0).line(1, 0).corner(EdgeFlag::fillet, 2).line(1, 1).close();
       }},
      {"Boundary Condition Conflict!",
       [](DrawnPlan& p) {
         p.condition(BcKind::value, 1).box(0, 0, 4, 4);
         p.region().condition(BcKind::value, 2).box(1, 0, 2, 1);
       }},
      {"Periodic map must be linear and invertible",
       [](DrawnPlan& p) { p.mapped([](const DPoint3& q) { return q * q.x; }).box(0, 0, 1, 1); }},
      {"Periodic boundary has no matching image at (0.5,0)",
       [](DrawnPlan& p) { p.start(0, 0).shifted(0, 2).line(1, 0).mapped({}).line(1, 1).close(); }},
      {"Periodic boundary has no matching image at (0.5,0)",
       [](DrawnPlan& p) {
         p.start(0, 0).shifted(1).line(1, 0).mapped({}).line(2, 0).line(1, 1).close();
       }},
      // A square drawn with two corners swapped, and two paths of one region over each other.
      {"Region 1 boundary crosses itself at (0.5,0.5)",
       [](DrawnPlan& p) {
         p.polygon({{0, 0}, {1, 1}, {1, 0}, {0, 1}});
       }},
      {"Region 1 boundary crosses itself at (",
       [](DrawnPlan& p) { p.box(0, 0, 2, 2).box(1, 1, 3, 3); }},
      {"EXCLUDE 2 boundary crosses itself at (1,1)",
       [](DrawnPlan& p) {
         p.box(-2, -2, 4, 4).exclude().polygon({{0, 0}, {2, 2}, {2, 0}, {0, 2}});
       }},
      {"POINT PERIODIC is allowed only in 1D",
       [](DrawnPlan& p) { p.box(0, 0, 1, 1).shifted(1).maps[1].point_map = true; }}};
  for (const auto& [text, draw] : cases) {
    DrawnPlan plan;
    draw(plan.region());
    const testing_support::CapturedLog quiet;
    const RTException error = testing_support::raised_by([&] { plan.build(); });
    EXPECT_EQ(error.category, stop_parse) << text;
    EXPECT_TRUE(error.message.starts_with(text)) << error.message;
  }
}

// Paths of a region may meet at a corner, or run to a point and back, without crossing.
TEST(Layout, PathsThatTouchWithoutCrossingAreKept) {
  DrawnPlan bow;
  bow.region().polygon({{0, 0}, {1, 1}, {2, 0}, {2, 2}, {1, 1}, {0, 2}}).build();
  EXPECT_DOUBLE_EQ(bow.area(1), 2);
  DrawnPlan corners;
  corners.region().box(0, 0, 1, 1).box(1, 1, 2, 2).box(-1, -1, 3, 3).build();
  EXPECT_DOUBLE_EQ(corners.area(1), 14);
  DrawnPlan slit;
  slit.region().polygon({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 0.5}, {1, 1}, {0, 1}}).build();
  EXPECT_DOUBLE_EQ(slit.area(1), 2);
}

/// A disc, or else a polygon.
struct Shape {
  bool excluded;
  DPoint centre;
  double radius;
  std::vector<DPoint> corners;

  bool holds(const DPoint& p) const {
    if (corners.empty()) return norm(p - centre) < radius;
    bool inside = false;
    DPoint a = corners.back();
    for (const DPoint& b : corners) {
      inside ^= (a.y < p.y) != (b.y < p.y) && cross(b - a, p - a) * (b.y - a.y) < 0;
      a = b;
    }
    return inside;
  }
};

// Every second layout is drawn on a coarse lattice, where overlaps and tangencies abound.
TEST(Layout, GeneratedLayoutsAgreeWithTheirShapes) {
  std::mt19937 engine{7};
  const auto random = [&] { return static_cast<double>(engine()) / 0x1p32; };
  for (int trial = 0; trial < 400; ++trial) {
    const double scale = std::pow(10, trial % 7 * 2 - 6);
    const auto length = [&](double most) {
      return scale * (trial % 2 ? std::ceil(random() * most) : random() * most + 0.01);
    };
    DrawnPlan plan;
    std::vector<Shape> shapes;
    for (int n = 0; n < 7; ++n) {
      Shape shape{n < 6 && random() < 0.3, {length(6), length(6)}, length(3), {}};
      const auto [x, y] = shape.centre;
      if (const double pick = n < 6 ? random() : 0; pick > 0.75)
        for (int i = 0; i < 3; ++i) shape.corners.push_back({length(6), length(6)});
      else if (const double top = y + length(3); pick > 0.5)
        shape.corners = {{x, y}, {x + shape.radius, y}, {x + shape.radius, top}, {x, top}};
      shape.excluded ? plan.exclude() : plan.region();
      shape.corners.empty() ? plan.circle(x, y, shape.radius, trial % 4 == 1 ? 0 : random())
                            : plan.polygon(shape.corners);
      shapes.push_back(shape);
    }
    SCOPED_TRACE(trial);
    ASSERT_NO_THROW(plan.build());
    const double last_area = kPi * shapes.back().radius * shapes.back().radius;
    ASSERT_NEAR(plan.area(7), last_area, 1e-6 * plan.size() * plan.size());
    for (int i = 0; i < 100; ++i) {
      const DPoint p{scale * (10 * random() - 2), scale * (10 * random() - 2)};
      int owner = 0;
      for (int n = 0; n < 7; ++n)
        if (shapes[n].holds(p)) owner = shapes[n].excluded ? 0 : n + 1;
      ASSERT_EQ(plan.find_region({p.x, p.y}), owner) << p.x << " " << p.y;
    }
  }
}

TEST(Layout, ALongOutlineWithManyHoles) {
  DrawnPlan plan;
  std::vector<DPoint> outline;
  for (int i = 0; i < 10000; ++i)
    outline.push_back({30 * std::cos(i * kPi / 5000), 30 * std::sin(i * kPi / 5000)});
  plan.region().polygon(outline);
  for (int i = 0; i < 400; ++i) plan.circle(i % 20 - 10, i / 20 - 10, 0.25);
  EXPECT_NEAR(plan.build().area(1), 4.5e6 * std::sin(kPi / 5000) - 25 * kPi, 1e-8);
}

TEST(SizeField, FollowsControlsGapsAndPeriodicImages) {
  DrawnPlan plan;
  plan.region().start(0, 0).line(1, 0).line(1, 1).line(0, 1).shifted(1).close().mapped({});
  plan.exclude().circle(0.04, 0.5, 0.035).build();
  plan.edges[1].spacings = {1};
  SizeControls controls;
  controls.spacing = [](int, int, const DPoint3&) { return 0.02; };
  plan.build_features(controls);
  EXPECT_DOUBLE_EQ(plan.size_field({0.5, 0.9}), 0.05);
  EXPECT_NEAR(plan.size_field({0.5, 0.04}), 0.03, 1e-6);
  EXPECT_NEAR(plan.size_field({0, 0.5}), 0.01, 2e-4);
  EXPECT_NEAR(plan.size_field({1, 0.5}), 0.01, 2e-4);
  const testing_support::CapturedLog quiet;
  controls.CELL_LIMIT = 1000;
  for (double bad : {0.0, -1.0, 1e-9, std::nan("")}) {
    controls.spacing = [bad](int, int, const DPoint3&) { return bad; };
    EXPECT_THROW(plan.build_features(controls), RTException);
  }
}

// A negative NGRID allows no size anywhere: the boundary fails at once, not after its samples
// have crowded up to the limit (with the default limit, tens of seconds and gigabytes). The edge's
// spacing control is asked once for each sample, so its calls count the sampling done.
TEST(SizeField, NoPositiveSizeFailsAtOnce) {
  DrawnPlan plan;
  plan.region().box(0, 0, 1, 1).build();
  plan.max_spacing = -plan.max_spacing;
  plan.edges[1].spacings = {1};
  int asked = 0;
  SizeControls controls;
  controls.CELL_LIMIT = 1000;  // keeps a run that does sample up to the limit short
  controls.spacing = [&asked](int, int, const DPoint3&) { return ++asked, 0.1; };
  const testing_support::CapturedLog quiet;
  const RTException error = testing_support::raised_by([&] { plan.build_features(controls); });
  EXPECT_EQ(error.message, "Boundary needs more than CELL_LIMIT nodes");
  EXPECT_LT(asked, 10) << "samples taken before failing";
}

TEST(FromToPairs, ChainsReduceToOneRootWithTheirSigns) {
  FromToPairs pairs;
  for (FromTo pair : {FromTo{4, 3, -1}, {2, 1, 1}, {3, 1, -1}, {2, 4, 1}, {5, 5, 1}, {6, 6, -1}})
    pairs.push(pair);
  EXPECT_EQ(pairs.reduce(), LVector{6});
  ASSERT_EQ(pairs.size(), 3);
  for (int i = 1; i <= 3; ++i)
    EXPECT_EQ(std::tuple(pairs[i].from, pairs[i].to, pairs[i].sign),
              std::tuple(1, i + 1, i == 2 ? -1 : 1));
}

}  // namespace
}  // namespace quorvex
