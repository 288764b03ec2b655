// BATCH lists and the MINIMIZE and MAXIMIZE section.
#include "tests/engine/script/parsed_script.h"
#include "tests/support/scratch_folder.h"

namespace quorvex {
namespace {

using testing_support::ScratchFolder;

TEST(Batch, EntriesAreScriptsThatExist) {
  ScratchFolder folder;
  folder.write("first.pde", "");
  folder.write("sub/second.pde", "");
  const std::string base = folder.path() + "/";
  ParsedScript parsed{"BATCH DELAY = 2.7 '" + base + "first.txt', '" + base + "sub\\second'\n  '" +
                      base + "missing'\n"};
  ASSERT_EQ(parsed.error, "");
  const BatchState& batch = parsed.job.batch;
  EXPECT_TRUE(batch.is_master);
  EXPECT_EQ(batch.delay, 2);
  EXPECT_EQ(parsed.problem.controls.delay, 2);
  ASSERT_EQ(batch.entries.size(), 2u);
  EXPECT_EQ(batch.entries[0], base + "first.pde");
  EXPECT_EQ(batch.entries[1], base + "sub/second.pde");
  EXPECT_TRUE(parsed.job.failed());  // the missing entry was dropped

  expect_refusals({{"BATCH DELAY `= x 'a'", "A Constant value is required"}});
}

TEST(Optimize, VariablesBecomeParametersWithInitialValuesAndScales) {
  ParsedScript parsed{
      "VARIABLES u DEFINITIONS a  b = 7\n"
      "MAXIMIZE a^2 + b VERSUS a(0.5, 1), b(1, 2, -1, 3) c(4, 5)"};
  ASSERT_EQ(parsed.error, "");
  const OptimizerSetup& optimizer = parsed.problem.optimization;
  EXPECT_TRUE(optimizer.requested);
  EXPECT_EQ(parsed.problem.controls.stages, 268435455);
  ASSERT_EQ(optimizer.parameter_ids.size(), 3);
  EXPECT_EQ(parsed.value_of("C"), 4);
  EXPECT_EQ(optimizer.parameter_ids[1], parsed.symbol("A").index);
  EXPECT_EQ(optimizer.parameter_ids[2], parsed.symbol("B").index);
  EXPECT_EQ(optimizer.initial_values[2], 1);
  EXPECT_EQ(optimizer.scales[2], 2);
  EXPECT_EQ(optimizer.lower_bounds[1], -1e300);
  EXPECT_EQ(optimizer.lower_bounds[2], -1);
  EXPECT_EQ(optimizer.upper_bounds[2], 3);
  ASSERT_EQ(optimizer.bounded.size(), 1);
  EXPECT_EQ(optimizer.bounded[1], 2);
  EXPECT_TRUE(parsed.parameter("A").optimisation_variable);
  EXPECT_EQ(parsed.value_of("B"), 1);  // its starting value replaces its definition
  // The optimiser minimises, so a maximum is sought as the minimum of the negated goal.
  EXPECT_DOUBLE_EQ(parsed.value(optimizer.objective), -(0.25 + 1));

  const std::string head = "VARIABLES u DEFINITIONS a = 1\n";
  expect_refusals({
      {head + "MINIMIZE a VERSUS `u(1, 2)", "Bad Identifier Class"},
      {head + "MINIMIZE a VERSUS a(1, `0)", "The scale of an optimisation variable cannot be 0"},
      {head + "MINIMIZE a VERSUS a(`x, 1)", "A Constant value is required"},
  });
}

TEST(Optimize, ALaterPassBuildsTheDomainFromTheSetUnderTrial) {
  const std::string script =
      "VARIABLES u DEFINITIONS wd = 1.3 EQUATIONS u: del2(u) + 1 = 0\n"
      "BOUNDARIES REGION 1 START (0, 0) VALUE(u) = 0 LINE TO (wd, 0) TO (wd, 1) TO (0, 1) TO "
      "CLOSE\n"
      "MINIMIZE (INTEGRAL(u) - 0.1)^2 VERSUS wd(1, 4)";
  ParsedScript first{script};
  ASSERT_EQ(first.error, "");
  const int number = first.symbol("WD").index;
  ParsedScript later{script, "test.pde", [&](PDEData& problem) {
                       OptimizerSetup& search = problem.optimization;
                       search.set_up = true;
                       search.parameter_ids = {number};
                       search.current_set = {2.5};
                     }};
  ASSERT_EQ(later.error, "");
  EXPECT_EQ(later.value_of("WD"), 2.5);
  double widest = 0;
  for (const auto& joint : later.problem.domain_spec.joints)
    widest = std::max(widest, joint.position.x);
  EXPECT_EQ(widest, 2.5);
}

}  // namespace
}  // namespace quorvex
