#include "engine/meshgen/volume/loose_octree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "engine/meshgen/volume/node_front3d.h"

namespace quorvex {
namespace {

TEST(LooseOctree, FindsEveryBoxThatMeetsASearchOnceAtAnyGrading) {
  // Boxes from a thousandth to half the bounds, some centred outside them, placed, moved and
  // removed; each search is checked against the plain loop over the boxes entered.
  std::mt19937 random(5);
  std::uniform_real_distribution<double> unit(0, 1);
  const auto random_box = [&](double size) {
    const DPoint3 c{-0.2 + 1.4 * unit(random), unit(random), unit(random)};
    return box_around(c, size * unit(random));
  };
  LooseOctree tree({0, 0, 0, 1, 1, 1});
  std::vector<DRect3> boxes(600);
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
    const DRect3 search = random_box(step % 2 ? 0.002 : 0.2);
    std::vector<int> found, expected;
    tree.for_each(search, [&](int k) { found.push_back(k); });
    for (size_t k = 0; k < boxes.size(); ++k)
      if (in[k] && boxes_meet(boxes[k], search)) expected.push_back(static_cast<int>(k));
    std::ranges::sort(found);
    wrong += found != expected;
  }
  EXPECT_EQ(wrong, 0);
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

}  // namespace
}  // namespace quorvex
