// Regions, paths, conditions and periodic maps: the domain records that a BOUNDARIES section makes.
#include <numbers>

#include "tests/engine/script/parsed_script.h"

namespace quorvex {
namespace {

constexpr double kPi = std::numbers::pi;

/// A script around the text of its BOUNDARIES section.
struct Bounded : ParsedScript {
  explicit Bounded(const std::string& boundaries, const std::string& head = "VARIABLES u\n")
      : ParsedScript(head + "BOUNDARIES\n" + boundaries) {}

  DomainSpec& plan() { return problem.domain_spec; }
  int live_edges() { return static_cast<int>(std::ranges::count_if(plan().edges, &edge::live)); }
  /// The condition on variable 1 of an edge, as (kind, constant value).
  std::pair<BcKind, double> condition(int tag, int variable = 1) {
    const int record = plan().conditions->bc_of(tag, variable);
    if (!record) return {BcKind::none, 0};
    const BcRecord& bc = (*plan().conditions)[record];
    return {bc.kind, value(bc.tree)};
  }
  /// The edge of the plan from the one point to the other, in either sense.
  const edge* edge_between(DPoint3 a, DPoint3 b) {
    for (const edge& e : plan().edges) {
      const DPoint3 p = plan().joints[e.joint1].position, q = plan().joints[e.joint2].position;
      if ((norm(p - a) < 1e-9 && norm(q - b) < 1e-9) || (norm(p - b) < 1e-9 && norm(q - a) < 1e-9))
        return &e;
    }
    return nullptr;
  }
};

const std::string kSquare =
    "REGION 1 START (0, 0) VALUE(u) = 0 LINE TO (1, 0) TO (1, 1)"
    " NATURAL(u) = 2 LINE TO (0, 1) TO CLOSE\n";

TEST(Boundaries, ASquareBecomesJointsEdgesALoopAndItsConditions) {
  Bounded parsed{kSquare};
  ASSERT_EQ(parsed.error, "");
  DomainSpec& plan = parsed.plan();
  EXPECT_TRUE(parsed.problem.domain_spec.plan == &plan);
  ASSERT_EQ(plan.regions.size(), 1);
  ASSERT_EQ(plan.joints.size(), 4);
  ASSERT_EQ(plan.edges.size(), 4);
  ASSERT_EQ(plan.regions[1].loops.size(), 1);
  const Loop& loop = plan.loops[plan.regions[1].loops[1]];
  ASSERT_EQ(loop.edges.size(), 4);
  EXPECT_EQ(plan.end_of(loop.edges[4]), plan.start_of(loop.edges[1]));
  EXPECT_EQ(parsed.condition(plan.edges[1].tag), std::pair(BcKind::value, 0.0));
  EXPECT_EQ(parsed.condition(plan.edges[2].tag), std::pair(BcKind::value, 0.0));
  EXPECT_EQ(parsed.condition(plan.edges[3].tag), std::pair(BcKind::natural, 2.0));
  EXPECT_EQ(parsed.condition(plan.edges[4].tag), std::pair(BcKind::natural, 2.0));
  EXPECT_EQ(plan.surface_count(), 1);
  EXPECT_TRUE(parsed.problem.domain_spec.curved == false);
}

}  // namespace
}  // namespace quorvex
