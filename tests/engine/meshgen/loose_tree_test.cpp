#include "engine/meshgen/loose_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "engine/meshgen/volume/node_front3d.h"

namespace quorvex {
namespace {

template <int D>
int wrong_searches() {
  // Boxes from a thousandth to half the bounds, some centred outside them, placed, moved and
  // removed; each search is checked against the plain loop over the boxes entered.
  using Box = typename LooseTree<D>::Box;
  std::mt19937 random(5);
  std::uniform_real_distribution<double> unit(0, 1);
  const auto in_dimension = [](const DRect3& box) {
    if constexpr (D == 2)
      return box.xy();
    else
      return box;
  };
  const auto random_box = [&](double size) {
    const DPoint3 c{-0.2 + 1.4 * unit(random), unit(random), unit(random)};
    return in_dimension(box_around(c, size * unit(random)));
  };
  // In the plane a box is a slab of space.
  const auto meet = [](const Box& a, const Box& b) {
    if constexpr (D == 2)
      return boxes_meet({a.xmin, a.ymin, 0, a.xmax, a.ymax, 0},
                        {b.xmin, b.ymin, 0, b.xmax, b.ymax, 0});
    else
      return boxes_meet(a, b);
  };
  const DRect3 unit_cube{0, 0, 0, 1, 1, 1};
  LooseTree<D> tree(in_dimension(unit_cube));
  std::vector<Box> boxes(600);
  std::vector<bool> in(boxes.size(), false);
  int wrong = 0;
  for (int step = 0; step < 3000; ++step) {
    const int id = static_cast<int>(unit(random) * boxes.size());
    if (step % 5 == 4) {
      tree.remove(id);
      in[id] = false;
    } else {
      boxes[id] = random_box(step % 3 == 0 ? 0.001 : step % 3 == 1 ? 0.05 : 0.5);
      tree.place(id, boxes[id]);
      in[id] = true;
    }
    const Box search = random_box(step % 2 ? 0.002 : 0.2);
    std::vector<int> found, expected;
    tree.for_each(search, [&](int k) { found.push_back(k); });
    for (size_t k = 0; k < boxes.size(); ++k)
      if (in[k] && meet(boxes[k], search)) expected.push_back(static_cast<int>(k));
    std::ranges::sort(found);
    wrong += found != expected;
    // The test stops the search at the first box for which it holds.
    int asked = 0;
    const bool any = tree.any_of(search, [&](int k) { return ++asked, k % 2 == 1; });
    wrong += any != std::ranges::any_of(expected, [](int k) { return k % 2 == 1; });
    wrong += any && asked > static_cast<int>(
                                std::ranges::count_if(expected, [](int k) { return k % 2 == 0; })) +
                                1;
    // A nearest-first search whose box shrinks to the nearest box met so far finds the nearest,
    // meeting no box twice.
    const auto gap = [](const DPoint3& p, const Box& b) {
      double g = std::max({b.xmin - p.x, p.x - b.xmax, b.ymin - p.y, p.y - b.ymax, 0.0});
      if constexpr (D == 3) g = std::max({g, b.zmin - p.z, p.z - b.zmax});
      return g;
    };
    DPoint3 from{(search.xmin + search.xmax) / 2, (search.ymin + search.ymax) / 2, 0};
    if constexpr (D == 3) from.z = (search.zmin + search.zmax) / 2;
    double nearest = (search.xmax - search.xmin) / 2, least = nearest;
    for (size_t k = 0; k < boxes.size(); ++k)
      if (in[k] && meet(boxes[k], search)) least = std::min(least, gap(from, boxes[k]));
    Box shrinking = search;
    std::vector<int> met;
    std::array<double, D> at{};
    at[0] = from.x, at[1] = from.y;
    if constexpr (D == 3) at[2] = from.z;
    tree.for_each_nearest(
        at, [&] { return shrinking; },
        [&](int k) {
          met.push_back(k);
          if (const double g = gap(from, boxes[k]); g < nearest)
            nearest = g, shrinking = in_dimension(box_around(from, g));
        });
    std::ranges::sort(met);
    wrong += nearest != least || std::ranges::adjacent_find(met) != met.end();
  }
  return wrong;
}

TEST(LooseTree, FindsEveryBoxThatMeetsASearchOnceAtAnyGradingInThePlaneAndInSpace) {
  EXPECT_EQ(wrong_searches<2>(), 0);
  EXPECT_EQ(wrong_searches<3>(), 0);
}

// A search from a node that has moved far beyond the bounds still meets the boxes kept at the top:
// those of faces boxed everywhere and those centred outside the bounds.
TEST(LooseTree, ANearestFirstSearchFarOutsideTheBoundsMeetsTheBoxesKeptAtTheTop) {
  LooseOctree tree({0, 0, 0, 1, 1, 1});
  tree.place(0, {-1e300, -1e300, -1e300, 1e300, 1e300, 1e300});
  tree.place(1, {9.9, 0.4, 0.4, 10.1, 0.6, 0.6});
  tree.place(2, {0.4, 0.4, 0.4, 0.6, 0.6, 0.6});
  const DRect3 way{9.8, 0.3, 0.3, 10.2, 0.7, 0.7};
  std::vector<int> met;
  tree.for_each_nearest(
      {10, 0.5, 0.5}, [&] { return way; }, [&](int id) { met.push_back(id); });
  std::ranges::sort(met);
  EXPECT_EQ(met, (std::vector<int>{0, 1}));
}

// The plane's neighbour search keeps the first of equally near nodes, so a mesh depends on the
// order in which a search meets the boxes of one cell.
TEST(LooseTree, MeetsTheBoxesOfOneCellLatestEnteredFirstAndAMovedBoxAsTheLatest) {
  LooseQuadtree tree({0, 0, 1, 1});
  const DRect box{0.4, 0.4, 0.45, 0.45};
  const auto met = [&] {
    std::vector<int> ids;
    tree.for_each(box, [&](int id) { ids.push_back(id); });
    return ids;
  };
  for (int id : {3, 1, 4, 0, 2}) tree.place(id, box);
  EXPECT_EQ(met(), (std::vector<int>{2, 0, 4, 1, 3}));
  tree.place(4, box);
  tree.remove(1);
  EXPECT_EQ(met(), (std::vector<int>{4, 2, 0, 3}));
}

TEST(BoxGrid, CountsTheRingsToTheNearestBoxThatHoldsAnItem) {
  BoxGrid grid({0, 0, 0}, {6.9, 3.9, 2.9}, 1);
  ASSERT_EQ(grid.box_count(), 7 * 4 * 3);
  EXPECT_EQ(grid.item_distances(), std::vector<int>(grid.box_count(), -1));
  const DPoint3 held[] = {{0.5, 0.5, 0.5}, {6.5, 3.5, 1.5}, {3.5, 1.5, 2.5}};
  for (int k = 0; k < 3; ++k) grid.insert(grid.box_of(held[k]), k);
  const std::vector<int> distances = grid.item_distances();
  for (int b = 0; b < grid.box_count(); ++b) {
    int expected = 1 << 20;
    for (const DPoint3& p : held) {
      const DPoint3 d = grid.centre(b) - p;
      expected = std::min(expected, static_cast<int>(std::lround(std::max(
                                        {std::fabs(d.x), std::fabs(d.y), std::fabs(d.z)}))));
    }
    EXPECT_EQ(distances[b], expected) << b;
  }
}

// Boxes of size 1 from the origin, 7 x 4 x 3. Faces of boxes belong to the box above them.
TEST(BoxGrid, PutsAPointInTheBoxBelowItOrInTheNearestAndSaysWhetherItHoldsIt) {
  const BoxGrid grid({0, 0, 0}, {6.9, 3.9, 2.9}, 1);
  const auto index = [](int i, int j, int k) { return (k * 4 + j) * 7 + i; };
  const double below_one = std::nextafter(1.0, 0.0);
  const struct {
    DPoint3 point;
    int box;
    bool held;
  } cases[] = {
      {{0, 0, 0}, index(0, 0, 0), true},
      {{below_one, below_one, below_one}, index(0, 0, 0), true},
      {{1, 2, 1}, index(1, 2, 1), true},
      {{6.99, 3.99, 2.99}, index(6, 3, 2), true},
      {{7, 4, 3}, index(6, 3, 2), false},
      {{-1e-300, 0.5, 0.5}, index(0, 0, 0), false},
      {{-5, 10, 1.5}, index(0, 3, 1), false},
      {{1e300, -1e300, 2.5}, index(6, 0, 2), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(grid.box_of(c.point), c.box) << c.point.x << " " << c.point.y << " " << c.point.z;
    EXPECT_EQ(grid.holds(c.point), c.held) << c.point.x << " " << c.point.y << " " << c.point.z;
  }
}

}  // namespace
}  // namespace quorvex
