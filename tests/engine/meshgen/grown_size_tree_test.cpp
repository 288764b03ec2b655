#include "engine/meshgen/volume/grown_size_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/domain/box_tree.h"

namespace quorvex {
namespace {

double brute_force(const std::vector<DPoint3>& points, const std::vector<double>& sizes,
                   double growth, const DPoint3& p, double bound) {
  double s = bound;
  for (size_t i = 0; i < points.size(); ++i)
    s = std::min(s, growth * norm(p - points[i]) + sizes[i]);
  return s;
}

TEST(GrownSizeTree, GivesTheLeastAndThePointsWithinALimitAsTheLoopOverAllPoints) {
  // Two blocks a hair apart, one finely divided and one coarse, as a lookup beside a fine region
  // meets them; also duplicate points, a single point and points on one plane.
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0, 1);
  struct Case {
    const char* name;
    int fine, coarse;
    double growth;
    bool flat;
  } cases[] = {{"fine beside coarse", 4000, 300, 0.25, false},
               {"no growth", 500, 50, 0, false},
               {"steep growth", 800, 100, 3, false},
               {"flat", 1000, 100, 0.5, true},
               {"single point", 1, 0, 0.25, false}};
  for (const Case& c : cases) {
    std::vector<DPoint3> points;
    std::vector<double> sizes;
    for (int k = 0; k < c.fine; ++k) {
      points.push_back({0.5 + 0.001 * unit(random), unit(random), c.flat ? 0 : unit(random)});
      sizes.push_back(0.0005 + 0.001 * unit(random));
    }
    for (int k = 0; k < c.coarse; ++k) {
      points.push_back({0.503 + unit(random), unit(random), c.flat ? 0 : unit(random)});
      sizes.push_back(0.1 + 0.2 * unit(random));
    }
    for (int k = 0; k < c.coarse / 4; ++k) {
      points.push_back(points[k * 3]);
      sizes.push_back(sizes[k * 3] * 0.5);
    }
    const GrownSizeTree tree(points, sizes, c.growth);
    int wrong = 0, wrong_lists = 0, wrong_among = 0;
    std::vector<int> list, expected;
    for (int q = 0; q < 3000; ++q) {
      // Inside, on and beyond the points' bounds, with bounds below, among and above the sizes.
      const DPoint3 p{-0.5 + 2.5 * unit(random), -0.5 + 2 * unit(random),
                      c.flat && q % 2 ? 0 : -0.5 + 2 * unit(random)};
      const DPoint3 at = q % 7 == 0 ? points[q % points.size()] : p;
      const double bound = q % 3 == 0 ? 0.3 : q % 3 == 1 ? 0.002 : 1e300;
      const double least = tree.least(at, bound);
      wrong += least != brute_force(points, sizes, c.growth, at, bound);
      // Limits at the least itself, where ties decide, and above it.
      const double limit = q % 2 ? least : least + 0.01 * (q % 5);
      list.clear();
      tree.collect(at, limit, list);
      std::ranges::sort(list);
      expected.clear();
      for (size_t i = 0; i < points.size(); ++i)
        if (c.growth * norm(at - points[i]) + sizes[i] <= limit) expected.push_back(i);
      wrong_lists += list != expected;
      // Among the points that a filter takes, all of them within a region about the point.
      const DRect3 region = box_around(at, 0.3 * unit(random));
      const auto accept = [&](int i) {
        const DPoint3& x = points[i];
        return i % 3 != 0 && x.x >= region.xmin && x.x <= region.xmax && x.y >= region.ymin &&
               x.y <= region.ymax && x.z >= region.zmin && x.z <= region.zmax;
      };
      double among = bound;
      for (size_t i = 0; i < points.size(); ++i)
        if (accept(static_cast<int>(i)))
          among = std::min(among, c.growth * norm(at - points[i]) + sizes[i]);
      wrong_among += tree.least_among(at, bound, region, accept) != among;
    }
    EXPECT_EQ(wrong, 0) << c.name;
    EXPECT_EQ(wrong_lists, 0) << c.name;
    EXPECT_EQ(wrong_among, 0) << c.name;
  }
  EXPECT_EQ(GrownSizeTree({}, {}, 0.25).least({0, 0, 0}, 0.7), 0.7);
  std::vector<int> none;
  GrownSizeTree({}, {}, 0.25).collect({0, 0, 0}, 1e300, none);
  EXPECT_TRUE(none.empty());
}

TEST(GrownSizeTree, FindsTheLeastAmongNearTiesAlongAWalk) {
  // A finely divided wall whose sizes have grown from its fine edge, as the border sizes of a
  // mesh do: along lines from the edge many points tie for the least to within rounding, so a
  // bound a hair too high, or a stale start from an earlier lookup, loses the least.
  const double g = 0.25;
  std::vector<DPoint3> points;
  std::vector<double> sizes;
  for (int i = 0; i <= 120; ++i)
    for (int k = 0; k <= 120; ++k) {
      points.push_back({i / 120.0, 0.5, k / 120.0});
      sizes.push_back(0.003 + g * (k / 120.0));
    }
  for (int k = 0; k < 60; ++k) {
    points.push_back({k / 60.0, 0.503, 0});
    sizes.push_back(0.003);
  }
  const GrownSizeTree tree(points, sizes, g);
  const GrownSizeTree small({{0.4, 0.2, 0.1}}, {0.05}, g);
  std::mt19937 random(5);
  std::uniform_real_distribution<double> unit(0, 1);
  int wrong = 0;
  for (int walk = 0; walk < 200; ++walk) {
    DPoint3 p{unit(random), unit(random), unit(random)};
    const DPoint3 dir{unit(random) - 0.5, unit(random) - 0.5, unit(random) - 0.5};
    for (int step = 0; step < 20; ++step, p = p + 0.01 * dir) {
      wrong += tree.least(p, 1e300) != brute_force(points, sizes, g, p, 1e300);
      // A lookup in another tree between two of this one's.
      if (step % 7 == 0)
        wrong += small.least(p, 0.2) != brute_force({{0.4, 0.2, 0.1}}, {0.05}, g, p, 0.2);
    }
  }
  EXPECT_EQ(wrong, 0);

  // Far above a flat grid the nearest points differ in grown size by far less than the sizes'
  // rounding, and the least moves from point to point along the walk.
  points.clear();
  sizes.clear();
  for (int i = 0; i < 40; ++i)
    for (int k = 0; k < 40; ++k) {
      points.push_back({0.001 * i, 0, 0.001 * k});
      sizes.push_back(0.003);
    }
  const GrownSizeTree flat(points, sizes, g);
  int wrong_far = 0;
  for (int walk = 0; walk < 50; ++walk) {
    DPoint3 p{0.04 * unit(random), 100, 0.04 * unit(random)};
    const DPoint3 dir{unit(random) - 0.5, 0, unit(random) - 0.5};
    for (int step = 0; step < 40; ++step, p = p + 0.0003 * dir)
      wrong_far += flat.least(p, 1e300) != brute_force(points, sizes, g, p, 1e300);
  }
  EXPECT_EQ(wrong_far, 0);
}

TEST(GrownSizeTree, LoweredSizesAreSeenAsTheLoopOverAllPointsSeesThem) {
  // Three passes that set each size to the least grown size at its point, in place, over sizes
  // from 1e-6 to 1e3 that grow along x; at the coarse end a cut lowers them further than any
  // other point could, far below the sizes their boxes started with.
  std::mt19937 random(17);
  std::uniform_real_distribution<double> unit(0, 1);
  const double g = 0.3;
  std::vector<DPoint3> points;
  std::vector<double> sizes;
  for (int k = 0; k < 3000; ++k) {
    points.push_back({unit(random), unit(random), 100 * unit(random) * unit(random)});
    sizes.push_back(std::pow(10.0, -5 + 8 * points.back().x - unit(random)));
  }
  std::vector<double> expected = sizes;
  GrownSizeTree tree(points, sizes, g);
  int wrong = 0;
  for (int pass = 0; pass < 3; ++pass)
    for (size_t i = 0; i < points.size(); ++i) {
      const double cut = points[i].x > 0.95 ? 1e-9 : 1e300;
      expected[i] = std::min(brute_force(points, expected, g, points[i], 700), cut);
      const double s = std::min(tree.least(points[i], 700), cut);
      wrong += s != expected[i];
      tree.lower(static_cast<int>(i), s);
    }
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace quorvex
