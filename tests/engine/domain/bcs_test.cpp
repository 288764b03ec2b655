#include "engine/domain/bcs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quorvex {
namespace {

struct Wanted {
  double value;  ///< NaN: the tree x + value2
  double value2;
  BcKind kind;
  int variable, level;
};

Tree tree_of(const Wanted& w) {
  if (!std::isnan(w.value))
    return w.value == 0 ? trees::new_node(Op::realzero) : trees::new_real(w.value);
  return trees::new_binary(Op::addop, trees::coordinate_node(1), trees::new_real(w.value2));
}

TEST(Conditions, EqualRecordsAndListsAreFoundAgain) {
  const double x = std::nan("");
  const std::vector<Wanted> asked = {
      {1, 0, BcKind::value, 1, 0}, {x, 2, BcKind::value, 1, 0},   {1, 0, BcKind::natural, 1, 0},
      {1, 0, BcKind::value, 2, 0}, {1, 0, BcKind::value, 1, 1},   {0, 0, BcKind::value, 1, 0},
      {x, 2, BcKind::value, 1, 0}, {x, 3, BcKind::value, 1, 0},   {1, 0, BcKind::value, 1, 0},
      {0, 0, BcKind::value, 1, 0}, {1, 0, BcKind::natural, 1, 0}, {x, 3, BcKind::value, 1, 0},
  };
  // The numbers that a search of every record in turn gives.
  const std::vector<int> expected = {1, 2, 3, 4, 5, 6, 2, 7, 1, 6, 3, 7};
  bcs table;
  for (std::size_t i = 0; i < asked.size(); ++i)
    EXPECT_EQ(
        table.find_or_add_bc(tree_of(asked[i]), asked[i].kind, asked[i].variable, asked[i].level),
        expected[i])
        << i;
  EXPECT_EQ(table.find_or_add_bc(trees::new_real(1), BcKind::none, 1, 0), 0);

  EXPECT_EQ(table.find_or_add_tag({0, 0}), 0);
  EXPECT_EQ(table.find_or_add_tag({1, 2}), 1);
  EXPECT_EQ(table.find_or_add_tag({2, 1}), 2);
  EXPECT_EQ(table.find_or_add_tag({1, 2, 0}), 1);
  EXPECT_EQ(table.tag_list(2), (LVector{2, 1}));
}

}  // namespace
}  // namespace quorvex
