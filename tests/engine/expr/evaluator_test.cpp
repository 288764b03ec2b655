#include <numbers>

#include "tests/engine/expr/formula.h"

namespace quorvex::formula {
namespace {

using enum Op;
using Evaluation = Expressions;

TEST_F(Evaluation, ValuesAtTheEdgesOfFunctions) {
  const std::pair<F, double> cases[] = {
      {call(lognot, call(gtrop, 1, 2)), 1},
      {call(round, -1.7), -2},
      {simplified(indexed(1, call(expint, 1)) - indexed(2, call(expint, 1))), 0.0708884},
      {F(0) / 0, 0},
      {power(0, 0) + power(0, 0.5), 1},
      {call(signop, 0) + call(expop, -700), 1},
      {call(logop, 0), -690.7755279},
      {call(asinop, 1.000005), std::numbers::pi / 2},
      {call(atan2v6op, -1, 0), 1.5 * std::numbers::pi},
      {call(gammai, 1, 2), std::exp(-2)},
      {indexed(1, call(sumop, 2, 4, leaf(sumvar, 1))) + indexed(1, call(sumop, 2, 1, 7)), 9},
      {call(vcross, vec(0, 1, 0), vec(1, 0, 0)), -1},
      {vec(1, 2, 3), 3},
      {indexed(2, call(nodexyz, call(pointval, 4, 5, 6))), 5},
  };
  for (const auto& [tree, expected] : cases)
    EXPECT_NEAR(value(tree), expected, 1e-7) << listing(tree.tree);
}

TEST_F(Evaluation, ReportsWhatHasNoValue) {
  problem.arrays[1].push(trees::new_real(1));
  const std::pair<F, const char*> cases[] = {
      {simplified(call(logop, -2)), "Log of negative number (-2)"},
      {1 / x(), "Divide by Zero"},
      {power(x(), -1), "Negative Power of Zero"},
      {simplified(power(x(), -1)), "Negative Power of Zero"},
      {simplified(power(0, -2)), "Negative Power of Zero"},
      {simplified(call(realpart, 1 / cpx(x(), 0))), "Reciprocal of Zero"},
      {call(expop, 690.8), "Argument of EXP is too large"},
      {call(gamma, 0), "Illegal Function Argument"},
      {indexed(1, call(arrayix, 2)), "Index out of range"},
      {u(), "Field value with no Location"},
      {call(vncomp, vec(1, 0, 0)), "NORMAL must be Evaluated on a Boundary."},
      {cpx(1, 2),
       "A Scalar Value is required.\nThis value is complex: take its REAL or IMAG part, or CABS "
       "(the modulus)."},
      {call(Op::vector, 1, 2),
       "A Scalar Value is required.\nThis value is a vector: take a component (XCOMP, YCOMP, "
       "ZCOMP) or its MAGNITUDE."},
      {call(del2, x()), "ILLEGAL OPERATOR (Del2)"},
  };
  for (const auto& [tree, message] : cases) EXPECT_REPORTS(value(tree), message);
}

TEST_F(Evaluation, ToleratedFaultsLeaveAMark) {
  EXPECT_EQ(value(call(sqrt, -4)), -2);
  EXPECT_EQ(ev.flags, Evaluator::negative_root);
  ev.clip_quotients = true;
  EXPECT_EQ(value(-2 / x()), -2.0 * 1e37F);
  EXPECT_EQ(ev.flags, Evaluator::negative_root | Evaluator::clipped_quotient);
  ev.flags = 0;
  EXPECT_EQ(value(simplified(power(x(), -2))), 1e300);
  EXPECT_EQ(ev.flags, Evaluator::clipped_quotient);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(value(power(-8, 1.0 / 3)), 0);
  EXPECT_REPORTS(value(power(-8, 1.0 / 3)), "Fractional Power(0.333333) of Negative Number(-8)");

  const F table = add_table(1);
  EXPECT_EQ(value_at(table, {20, 0, 0}), 25);
  EXPECT_EQ(value_at(table, {1, 0, 0}), 2);
  EXPECT_EQ(problem.table_errors, 1);
}

TEST_F(Evaluation, FunctionsRecurseAndEvalSeesTheirArguments) {
  load(2, skew_cell(2));
  const auto f = [](int n, F a) { return indexed(n, call(function, call(argchain, a, 0))); };
  const F n = leaf(fargop, pack_argument(1, 1));
  problem.parameters[1] = when(call(gtrop, n, 1), n * f(1, n - 1), 1).copy();
  EXPECT_EQ(value(f(1, 5)), 120);
  EXPECT_REPORTS(value(f(1, 11)), "Recursive Evaluation");

  const F a = leaf(fargop, pack_argument(2, 1));
  problem.parameters[2] = call(evalop, a * u(1), call(pointval, a, 0.6, 0)).copy();
  const double elsewhere = value(f(2, 0.9));
  EXPECT_NEAR(elsewhere, value_at(0.9 * u(1), {0.9, 0.6, 0}), 1e-13);
  EXPECT_REPORTS(value(f(2, 9)), "no Location");
}

TEST_F(Evaluation, AVariableIsZeroInsideARegionThatLacksIt) {
  load(1, skew_cell(2));
  const double inside = value(v());
  ev.element.region = 2;
  EXPECT_EQ(value(v()), 0);
  ev.current_point->side = 1;
  EXPECT_EQ(value(v()), inside);
}

TEST_F(Evaluation, JumpIsThisSideMinusTheOther) {
  load(1, skew_cell(2));
  EXPECT_REPORTS(value(leaf(jump, 1)), "Can't find JUMP Neighbor");
  EXPECT_REPORTS(value(leaf(jump, 1)), "JUMP is evaluated inside a cell here");
  // On an outer side the hint says there is nothing beyond; between two cells the side is no
  // CONTACT, as the first hint says, and nothing is added.
  ev.current_point->side = 1;
  ev.element.NAB[1] = 0;
  EXPECT_REPORTS(value(leaf(jump, 1)), "This boundary has a region on one side only");
  ev.element.NAB[1] = 7;
  const std::string between = error_of([&] { value(leaf(jump, 1)); });
  EXPECT_NE(between.find("Did you mean to use a CONTACT boundary?"), std::string::npos) << between;
  EXPECT_EQ(between.find("one side only"), std::string::npos) << between;
  ev.current_point->side = 0;
  Element other = ev.element;
  other.COF = {3, 2, 1};
  other.locator.move_to(vertex_points[1]);
  other.locator.side = 2;
  ev.current_point->move_to(vertex_points[1]);
  ev.current_point->neighbour = &other.locator;
  EXPECT_NEAR(value(leaf(jump, 1)), problem.values.values[1][1] - problem.values.values[1][3],
              1e-15);
}

TEST_F(Evaluation, TransferredFieldsComeFromTheirOwnMesh) {
  // Item 1 is 2x - y on one large triangle; item 2 is a constant.
  struct Stored : SmallProblem, TransferValues {
    const TransferValues& transfer(int) const override { return *this; }
    bool is_field(int item) const override { return item == 1; }
    double global_value(int) const override { return 42; }
    bool load_cell_at(Element& element, const DPoint3& point, double tolerance) const override {
      load_single_cell(element, 1, {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}});
      return element.locator.inside(point, tolerance);
    }
    void cell_values(Element& element, int) const override { element.coefs = {0, 8, -4}; }
  } stored;
  const auto item = [](int number, int direction) {
    F node = leaf(xferval, 1, direction);
    node->index2 = number;
    return node;
  };
  const EvaluatorLease lease(stored);
  EXPECT_NEAR(lease->eval_at_xy(item(1, 0).tree, 1, 0.5), 1.5, 1e-13);
  EXPECT_NEAR(lease->eval_at_xy(item(1, 2).tree, 2, 1), -1, 1e-13);
  EXPECT_EQ(lease->eval_at_xy((item(2, 0) + item(2, 1)).tree, 9, 9), 42);
  EXPECT_REPORTS(lease->eval_at_xy(item(1, 0).tree, 9, 9), "is Outside TRANSFER Mesh");
}

TEST_F(Evaluation, LeasesAreLimitedAndSurviveErrors) {
  const auto nest = [&](auto self, int depth) -> void {
    const EvaluatorLease lease(problem);
    if (depth > 1) self(self, depth - 1);
  };
  EXPECT_REPORTS(nest(nest, 11), "Too many Evaluators");
  EXPECT_NO_THROW(nest(nest, 10));
}

TEST_F(Evaluation, ArraysAndMatrices) {
  const auto list = [](std::initializer_list<double> values) {
    TreeVector elements;
    for (double element : values) elements.push(trees::new_real(element));
    return elements;
  };
  problem.arrays[1] = list({1, -2});
  problem.arrays[2] = list({1, 2, 3});
  problem.matrices[3].push(list({0, 2}));
  problem.matrices[3].push(list({3, 1}));
  problem.matrices[4].push(list({0.1, 0.3}));
  problem.matrices[4].push(list({0.3, 0.9}));
  const F a = leaf(arrayref, 1), m = leaf(matrixref, 3), singular = leaf(matrixref, 4);
  const auto array = [&](const F& f) {
    DVector out;
    ev.eval_array(out, classified(f).tree);
    return out;
  };
  const std::pair<F, DPoint> cases[] = {
      {power(a, 2) - 6 / a, {-5, 7}},
      {call(maxop, a, 0) + power(2, a), {3, 0.25}},
      {call(mulmulop, call(transposop, m) + 1, a), {-7, -1}},
      {call(divdivop, a, m), {-2.5 / 3, 0.5}},
      {call(mulmulop, call(divdivop, call(mulmulop, m, m), m), a), {-4, 1}},
      {call(mulmulop, call(invertop, m), a), {-2.5 / 3, 0.5}},
  };
  for (const auto& [tree, expected] : cases) {
    const DVector out = array(tree);
    ASSERT_EQ(out.size(), 2);
    EXPECT_NEAR(norm(DPoint{out[1], out[2]} - expected), 0, 1e-14) << listing(tree.tree);
  }
  EXPECT_EQ(value(indexed(3, call(matrixix, 2, 1))), 3);
  EXPECT_REPORTS(array(a + leaf(arrayref, 2)), "Array Length Mismatch");
  EXPECT_REPORTS(array(call(sqrt, a)), "Square Root of Negative Number (-2)");
  EXPECT_REPORTS(array(simplified(power(a - 1, -1))), "Negative Power of Zero");
  EXPECT_REPORTS(array(call(divdivop, a, singular)), "Matrix inverse failed.");
  // Singular only in rounding: the elimination never meets an exactly zero pivot.
  DMatrix out;
  EXPECT_REPORTS(ev.eval_matrix(out, classified(call(invertop, singular)).tree),
                 "Matrix inverse failed.");
  EXPECT_REPORTS(ev.eval_matrix(out, classified(call(divdivop, m, singular)).tree),
                 "Matrix inverse failed");
}

}  // namespace
}  // namespace quorvex::formula
