#include <gtest/gtest.h>

#include <numbers>
#include <random>

#include "baselib/geometry/bounds.h"
#include "baselib/geometry/creep.h"
#include "baselib/geometry/index_sorts.h"
#include "baselib/geometry/record_vectors.h"
#include "baselib/geometry/segments.h"
#include "baselib/geometry/transform.h"

namespace quorvex {
namespace {

constexpr double kPi = std::numbers::pi;

TEST(Bounds, PadsFlatAxesAndIgnoresEmptyBoxes) {
  Bounds bounds;
  check_bounds(bounds, 0, 0, 0);
  check_bounds(bounds, 10, 0, 2);
  check_bounds(bounds, Bounds{});
  EXPECT_EQ(bounds.extent, (DPoint3{10, 0.01, 2}));
  EXPECT_EQ(bounds.centre, (DPoint3{5, 0, 1}));
}

TEST(Segments, DistanceIsTheLeastBetweenAnyTwoPoints) {
  EXPECT_DOUBLE_EQ(segments_distance({0, 0, 0}, {4, 0, 0}, {2, 1, 0}, {4, 1.5, 0}), 1);
  std::mt19937 random(1);
  std::uniform_real_distribution<double> uniform(-1, 1);
  const auto point = [&] { return DPoint3{uniform(random), uniform(random), uniform(random)}; };
  for (int trial = 0; trial < 5000; ++trial) {
    const DPoint3 p1 = point(), p2 = trial % 50 == 0 ? p1 : point(), q1 = point();
    const DPoint3 q2 = trial % 5 == 0 ? q1 + uniform(random) * (p2 - p1) : point();
    DPoint3 a, b;
    const double distance = segment_segment_distance(a, p1, p2, b, q1, q2);
    ASSERT_NEAR(distance, norm(a - b), 1e-14);
    ASSERT_LT(segment_distance(a, p1, p2) + segment_distance(b, q1, q2), 1e-13);
    for (int k = 0; k <= 40; ++k)
      ASSERT_LE(distance, segment_distance(p1 + k / 40.0 * (p2 - p1), q1, q2) + 1e-13);
  }
}

TEST(Segments, CrossOnlyWithinTheTolerance) {
  DPoint at;
  EXPECT_TRUE(segment_intersection<DPoint>({0, 0}, {2, 0}, {1, -1}, {1, 3}, at, 0.2));
  EXPECT_EQ(at, (DPoint{1, 0}));
  EXPECT_FALSE(segment_intersection<DPoint>({0, 0}, {2, 0}, {1, -1}, {1, 3}, at, 0.3));
  EXPECT_FALSE(segment_intersection<DPoint>({0, 0}, {2, 0}, {0, 1}, {2, 1}, at, 0));
}

TEST(Planes, AnswerRayDistanceAndAngleQueries) {
  PlaneTriangle floor({0, 0, 0}, {1, 0, 0}, {0, 1, 0}), wall({0, 0, 0}, {0, 0, 1}, {1, 0, 0});
  EXPECT_DOUBLE_EQ(floor.dihedral_angle(wall, {-2, 0, 0}), kPi / 2);
  EXPECT_DOUBLE_EQ(floor.dihedral_angle(wall, {2, 0, 0}), 3 * kPi / 2);
  EXPECT_EQ(floor.ray_hit({0.2, 0.2, 2}, {0, 0, -1}, true, 9, 0), 2);
  EXPECT_EQ(floor.ray_hit({0.2, 0.2, -2}, {0, 0, 1}, true, 9, 0), 9);
  DPoint3 foot;
  EXPECT_EQ(floor.nearest_point(foot, {0.5, -3, 4}, true, false), PlaneTriangle::kNoDistance);
  EXPECT_EQ(floor.nearest_point(foot, {0.5, -3, 4}, true, true), 5);

  double start;
  const PlaneTriangle blade({0.25, 0.5, -1}, {0.25, 0.5, 1}, {2, 0.5, 0.1});
  EXPECT_TRUE(triangles_overlap(floor, blade, 0.24, start));
  EXPECT_NEAR(start, 0.25, 1e-14);
  EXPECT_FALSE(triangles_overlap(floor, blade, 0.26, start));
}

TEST(CellQuality, MeasuresKnownShapes) {
  const CircleRecord right({1, 1, 0}, {4, 1, 0}, {1, 5, 0});
  EXPECT_DOUBLE_EQ(right.inradius, 1);
  EXPECT_DOUBLE_EQ(right.circumradius, 2.5);
  EXPECT_EQ(right.circumcentre, (DPoint3{2.5, 3, 0}));
  EXPECT_EQ(right.longest * 10 + right.shortest, 13);
  const CircleRecord flat({0, 0, 0}, {0.1, 0.1, 0}, {0.3, 0.3, 0});
  EXPECT_TRUE(std::isfinite(flat.ratio + norm(flat.circumcentre)));

  const DPoint3 a{1, 1, 1}, b{1, -1, -1}, c{-1, -1, 1}, d{-1, 1, -1};
  EXPECT_NEAR(SphereRecord(a, b, c, d).ratio(), 3, 1e-14);
  EXPECT_NEAR(vertex_solid_angle(a, b, c, d), 0.043870, 1e-6);
}

TEST(Transform, InverseReturnsThePoint) {
  Transform4 map, inverse;
  map.rotate_z(kPi / 2);
  EXPECT_LT(norm(map.apply({1, 0, 0}) - DPoint3{0, -1, 0}), 1e-15);
  map.shift_origin(1, 2, 3);
  map.rotate_x(0.4);
  map.scale(2, 3, 0.5);
  map.rotate_y(1.1);
  ASSERT_TRUE(Transform4::invert(inverse, map));
  inverse.compose(map);
  EXPECT_LT(norm(inverse.apply({3, -2, 7}) - DPoint3{3, -2, 7}), 1e-13);
  map.scale(0, 1, 1);
  EXPECT_FALSE(Transform4::invert(inverse, map));
}

TEST(Creep, FindsThePointInATetrahedron) {
  ACCreep creep;
  DPoint3Vector corners;
  for (DPoint3 p : {DPoint3{1, 0, 0}, {0, 2, 0}, {0, 0, 4}, {0, 0, 0}}) corners.push(p);
  creep.set_target({0.1, 0.4, 1.2}, corners);
  DVector weights(3);
  creep.minimize(weights, 2000, 1, 1e-10, 1e-10);
  for (int i = 1; i <= 3; ++i) EXPECT_NEAR(weights[i], 0.1 * i, 1e-7);
}

TEST(IndexSorts, OrderItemsWithoutMovingThem) {
  struct ByResidue : IndexOrder {
    bool precedes(int a, int b) const override { return a * 3 % 7 < b * 3 % 7; }
  };
  for (auto sort : {sort_exchange, sort_insertion, sort_heap}) {
    LVector p;
    sort(ByResidue{}, p, 7);
    EXPECT_EQ(std::vector(p.begin(), p.end()), (std::vector{7, 5, 3, 1, 6, 4, 2}));
  }
}

}  // namespace
}  // namespace quorvex
