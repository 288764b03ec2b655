#include "tests/engine/expr/formula.h"

namespace quorvex::formula {
namespace {

using enum Op;
using Trees = Expressions;

TEST_F(Trees, EqualityKnowsWhatDistinguishesNodes) {
  const auto equal = [](const F& a, const F& b) { return trees::equal_trees(a.tree, b.tree); };
  EXPECT_TRUE(equal(x() + u(), u() + x()));
  EXPECT_TRUE(equal(indexed(86, call(sinop, x())), call(sinop, x())));
  EXPECT_FALSE(equal(x() - u(), u() - x()));
  EXPECT_FALSE(equal(u(1), u(2)));
  EXPECT_FALSE(equal(call(randomf, 1), call(randomf, 1)));
  for (Op op : {expint, fuzzop, nodexyz, intpower, besjop})
    EXPECT_FALSE(equal(indexed(1, call(op, x())), indexed(2, call(op, x())))) << trees::op_name(op);
}

TEST_F(Trees, ListingRunsSidewaysFromTheLastLeaf) {
  F named = along(2, u(1));
  named->payload = "u";
  EXPECT_EQ(listing((named * weak(x(), 0, UpWate)).tree),
            "|       * |    <V>  |UpWate\n"
            "                    |      X  \n"
            "          |   u.XY  \n" +
                std::string(40, '-') + "\n");
}

TEST_F(Trees, AGeneratedNodeReportsAtItsOperandsLocation) {
  struct Script : TextSource {
    std::string source_name() const override { return "a.pde"; }
  } script;
  F operand = x();
  operand->location = TextLoc(&script, 12, 5, 12, 9);
  try {
    value_at(simplified(2 * call(logop, operand - 3) * 4), {1, 0, 0});
    FAIL();
  } catch (const RTException& error) {
    EXPECT_EQ(error.category, stop_parse);
    EXPECT_EQ(error.location->start_line, 12);
  }
}

TEST_F(Trees, TimeWalksKeepTheTermsTheyAreAbout) {
  const auto walked = [](bool (*walk)(MutableTreeRef), F f, bool reports) {
    EXPECT_EQ(walk(f.tree), reports);
    return f;
  };
  const F rate = leaf(vardot, 1, 1);
  EXPECT_TREE(walked(trees::convert_time_derivatives, along(1, u(4)) + u() * v(), false),
              rate + u() * v());
  EXPECT_TREE(walked(trees::convert_time_derivatives, basis(4) * x() + y() * basis(), true),
              leaf(dotwate) * basis() * x() + 0);
  EXPECT_TREE(walked(trees::convert_time_derivatives, when(x(), basis(4), u(4)), true),
              when(x(), leaf(dotwate) * basis(), leaf(vardot, 1)));
  EXPECT_TREE(walked(trees::convert_variable_time_derivatives, basis(4) - u(4) * basis(), true),
              0 - leaf(vardot, 1) * basis());
  EXPECT_TREE(walked(trees::strip_time_derivatives, x() * u(4) + v(), true), x() * u() + 0);
  EXPECT_REPORTS(trees::strip_time_derivatives((u(4) * v(4)).tree), "Illegal Product of Time");
  EXPECT_REPORTS(trees::convert_time_derivatives(along(4, u(4)).tree), "Illegal Second Time");
}

// The mass of the modes is what the eigenvalue multiplies: a term where it stands otherwise would
// be solved as if it stood to the first power.
TEST_F(Trees, TheEigenvalueMustBeAFactorOfTheTermsThatHoldIt) {
  const auto lam = [] { return leaf(lambda); };
  F accepted[] = {lam() * u(),
                  2 * lam() * along(1, u()),
                  lam() * u() - lam() * v() / x(),
                  -(lam() * u()),
                  u() * lam() / 3,
                  when(x(), lam() * u(), 2 * lam() * u()),
                  when(x(), 0, lam()) * u()};
  for (F& f : accepted)
    EXPECT_EQ(error_of([&] { trees::require_eigenvalue_factor(f.tree); }), "no error");
  F refused[] = {power(lam(), 2) * u(),
                 lam() * lam() * u(),
                 u() / lam(),
                 call(sinop, lam()) * u(),
                 (lam() + 1) * u(),
                 lam() * u() + u(),
                 when(x(), lam() * u(), u()),
                 when(lam() - x(), u(), 2 * u())};
  for (F& f : refused)
    EXPECT_REPORTS(trees::require_eigenvalue_factor(f.tree), "LAMBDA must stand as a factor");
}

TEST_F(Trees, FindsCoefficientsAndDerivativeFactors) {
  F terms = 3 * u(1) / y() + v(1) - u();
  EXPECT_TRUE(trees::isolate_variable(terms.tree, 1, 1, 0));
  EXPECT_TREE(simplified(terms), 3 / y());

  F product = x() * (along(1, call(deriv, u())) * along(2, call(deriv, v())));
  product = classified(product);
  Classifier::classify_xorder(context, product.tree);
  EXPECT_EQ(trees::find_derivative_factor(product.tree, 1)->qualifier(1), 1);
  EXPECT_EQ(trees::find_derivative_factor(product.tree, 2)->qualifier(1), 2);
}

TEST_F(Trees, SharesOnlyWhatIsCertainToHaveBeenComputed) {
  const F term = call(expop, x());
  const auto references = [&](const F& f) {
    int count = 0;
    trees::find_node(shared(f).tree, [&](const TreeNode& n) {
      count += n.op == subref && n.target->leaf(1)->op == expop;
      return false;
    });
    return count;
  };
  EXPECT_EQ(references(term + call(sinop, term)), 1);
  EXPECT_EQ(references(when(term, 1, 2) + term), 1);
  EXPECT_EQ(references(weak(term * term) + weak(term * term)), 2);
  EXPECT_EQ(references(when(y(), term, term + 1) + term), 0);
  EXPECT_EQ(references(call(sumop, 2, 1, term) + term), 0);
  EXPECT_EQ(references(term + call(evalop, term, call(pointval, 0, 0, 0))), 0);
  EXPECT_EQ(references(vec(term, term, term)), 0);

  const F whole = (term + y()) * (y() + term) / term;
  EXPECT_TREE(trees::copy_unshared(shared(whole).tree), whole);
}

TEST_F(Trees, ClassesFollowDependenceAndKind) {
  using enum RhsClass;
  problem.parameters[1] = (2 * x()).copy();
  problem.parameters[2] = call(square, leaf(fargop, pack_argument(2, 1))).copy();
  problem.arrays[3].push(trees::new_real(1));
  problem.arrays[3].push(u().copy());
  const auto f = [](F argument) {
    return indexed(2, call(function, call(argchain, std::move(argument), 0)));
  };
  const std::pair<F, RhsClass> cases[] = {
      {u() * leaf(lambda), Lamdex},
      {u() + leaf(lambda), Varex},
      {leaf(param, 1), Coordex},
      {weak(1), Coordex},
      {f(3), Constex},
      {f(f(u())), Varex},
      {leaf(undef) + u(), NoRHSclass},
      {add_table(1), Coordex},
      {add_table(1, 4), Varex},
      {indexed(3, call(arrayix, 1)), Constex},
      {indexed(3, call(arrayix, leaf(sumvar, 1))), Varex},
      {call(cargop2, 1, u()), Varex},
      {call(vycomp, vec(u(), x(), 0)), Coordex},
  };
  for (const auto& [tree, expected] : cases)
    EXPECT_EQ(Classifier::classify_rhs(context, tree.tree), expected) << listing(tree.tree);

  const F mixed = classified(f(along(1, call(deriv, u(2)))) + along(1, call(deriv, x())) * v(4));
  EXPECT_EQ(Classifier::classify_xorder(context, mixed.tree), 2);
  EXPECT_EQ(Classifier::classify_torder(context, mixed.tree), 1);

  const F w = vec(1, 2, 3);
  EXPECT_EQ(classified(w * w)->valueclass, ValueClass::Tensor);
  EXPECT_EQ(classified(call(vdiv, call(grad, w)))->valueclass, ValueClass::Vector);
  EXPECT_EQ(classified(power(leaf(arrayref, 3), 2))->valueclass, ValueClass::Array);
  EXPECT_REPORTS(classified(w + cpx(1, 2)),
                 "The Add Operation is undefined for the pair (Vector,Complex)");
  EXPECT_REPORTS(classified(when(w, 1, 2)), "RESULT IS NOT SCALAR");
  EXPECT_REPORTS(classified(call(mulmulop, 1, 2)), "allow only ^");
}

}  // namespace
}  // namespace quorvex::formula
