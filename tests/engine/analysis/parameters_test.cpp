#include "tests/engine/analysis/analysed_script.h"

namespace quorvex {
namespace {

void redefine(AnalysedScript& script, const std::string& name, int region, Tree tree) {
  script.problem.formulas.parameters.define_param(script.symbol(name).index, region, 0,
                                                  std::move(tree));
}

TEST(Parameters, ARegionalValueReachesEverythingThatDependsOnIt) {
  AnalysedScript script{R"(definitions
      k = 1  f(p) = k*p  g = f(f(2))
      a = array(k, 2*k)  b = a + x  m = matrix((k, 0, 1), (0, 1, x))
      n = 1  element = b[n + 1]  total = sum(i, 1, 2, a[i])
      mt = transpose(m)  mb = mt**b  product = mb[3])",
                        2};
  redefine(script, "K", 2, trees::new_real(5));
  ASSERT_EQ(script.analyse(), "");
  const DPoint3 point{10, 0, 0};
  for (const auto& [region, k] : {std::pair{1, 1.0}, {2, 5.0}}) {
    EXPECT_EQ(script.at("G", point, region).x, 2 * k * k);
    EXPECT_EQ(script.at("ELEMENT", point, region).x, 2 * k + 10);
    EXPECT_EQ(script.at("TOTAL", point, region).x, 3 * k);
    EXPECT_EQ(script.at("PRODUCT", point, region).x, (k + 10) + 10 * (2 * k + 10));
  }
}

TEST(Parameters, EachStageIsAnalysedFromTheParsedTrees) {
  AnalysedScript script{R"(variables u definitions
      s = staged(1, 7)  a = array(s, 2)  b = 2*a  c = b[1]
      equations del2(u) = c*u)"};
  for (const auto& [stage, value] : {std::pair{1, 2.0}, {2, 14.0}}) {
    script.problem.stage = stage;
    ASSERT_EQ(script.analyse(), "");
    EXPECT_EQ(script.at("C", {}).x, value);
    EXPECT_EQ(script.equation().space_coupled, std::vector{1});
  }
}

TEST(Parameters, AComplexValueMayVanishInARegion) {
  AnalysedScript script{"definitions sigma = 0 j = sigma*complex(x, y) f = real(j) + cabs(j)", 2};
  redefine(script, "SIGMA", 2, trees::new_real(2));
  ASSERT_EQ(script.analyse(), "");
  EXPECT_EQ(script.at("F", {3, 4, 0}, 1).x, 0);
  EXPECT_DOUBLE_EQ(script.at("F", {3, 4, 0}, 2).x, 16);
}

TEST(Parameters, FaultsAreReported) {
  EXPECT_EQ(ParsedScript{"definitions a b = a a = b"}.error, "Recursive definition of A\n->A\n");
  EXPECT_EQ(ParsedScript{"definitions f(p) = f(p - 1)"}.error.empty(), false);
  EXPECT_EQ(AnalysedScript{"definitions a = array[2] a[1] = 1"}.analyse(),
            "Array A Element 2 Has No Definition.");
  EXPECT_EQ(AnalysedScript{"definitions a = array(x, 1) b = array(1, 2, 3) c = a + b"}.analyse(),
            "ARRAY Length Mismatch");

  AnalysedScript cycle{"definitions k = 1 total = integral(k)"};
  redefine(cycle, "K", 1, trees::copy_tree(cycle.parameter("TOTAL").definition));
  EXPECT_EQ(cycle.analyse(), "Circular Reference\nA Definition Refers to Itself");
  EXPECT_THROW(redefine(cycle, "K", 1, trees::new_node(Op::param, cycle.symbol("K").index)),
               RTException);
}

TEST(Parameters, AnIntegralOverOneRegionMayDefineItsIntegrandInAnother) {
  AnalysedScript script{"definitions k = 1 total = integral(k, 1)", 2};
  redefine(script, "K", 2, trees::copy_tree(script.parameter("TOTAL").definition));
  EXPECT_EQ(script.analyse(), "");
}

}  // namespace
}  // namespace quorvex
