#include "tests/engine/expr/formula.h"

namespace quorvex::formula {
namespace {

using enum Op;
using Differentiation = Expressions;

TEST_F(Differentiation, MatchesCentralDifferences) {
  load(2, skew_cell(2));
  const F s = 0.4 * x() * y() + 0.2;  // About 0.42 at the point.
  const F t = x() * x() - 0.1 * y();
  problem.parameters[1] = (2 * x()).copy();
  const auto blend = [&](Op op, int fuzz) {
    return call(op, s, t, indexed(fuzz, call(fuzzop, s)));
  };
  struct Case {
    F tree;
    double tolerance = 1e-6;
  };
  std::vector<Case> cases = {
      {power(x(), -2)},
      {power(x(), x())},
      {power(s, 2.5) + power(s, 0.3) + power(t, 5) + power(2, s)},
      {blend(swageif, 1)},
      {blend(rampif, 0)},
      {call(modop, 3, x())},
      {call(cabsop, cpx(s, t)) + call(cabs2, t, 3)},
      {call(cabsop, when(x(), cpx(s, t), cpx(1, 2)))},
      {call(realpart, call(cexpop, when(x(), cpx(s, t), cpx(1, 2))))},
      {call(imagpart, call(csqrtop, cpx(s, t)) * call(clogop, cpx(t, s)))},
      {call(cargop, cpx(s, t)) + 2 * call(cargop2, t, s)},
      {call(urampf, s, -t)},
      {call(upulsef, x() - 0.797, x() - 1.797), 1e-3},
      {call(upulsef, x() + 0.203, x() - 0.797), 1e-3},
      {call(vecleng, when(x(), vec(s, t, 0), vec(1, 1, 0)))},
      {call(vdot, when(x(), vec(s, t, 0), vec(1, 1, 0)), vec(t, u(), 0))},
      {indexed(1, call(sumop, 1, 3, power(s, leaf(sumvar, 1))))},
      {add_table(kTableVariableBase + 1)},
      {add_table(1, kTableParameterBase + 1)},
      {u() * v(2) / (1 + u())},
      {along(2, call(deriv, s * u()))},
      {call(gamma, 2.5) * call(lognot, -s) * s},
  };
  for (Op op : {negateop, square, sqrt,    abs,   acosop, asinop, atanop, cosop,   coshop, expop,
                log10op,  logop,  recipop, sinop, sinhop, tanop,  tanhop, passive, signop, ustepf})
    cases.push_back({call(op, s)});
  for (Op op : {erfop, erfcop}) cases.push_back({call(op, s), 1e-4});
  for (Op op : {besjop, besyop, besiop, beskop})
    for (int order : {0, 1, 3}) cases.push_back({indexed(order, call(op, s + 1)), 1e-4});
  for (Op op : {addop, subop, mulop, divop, modop, powerop, atan2op, minop, maxop})
    cases.push_back({call(op, t, s)});

  const DPoint3 point{0.8, 0.7, 0};
  constexpr double kStep = 1e-6;
  for (const auto& [written, tolerance] : cases) {
    const F tree = Differentiator::differ_tree(context, written.copy());
    for (int direction : {1, 2}) {
      DPoint3 step;
      step[direction] = kStep;
      const double expected = (value_at(tree, point + step) - value_at(tree, point - step)) / 2e-6;
      EXPECT_NEAR(value_at(derivative(written, direction), point), expected,
                  tolerance * (1 + std::abs(expected)))
          << listing(written.tree);
    }
  }
}

TEST_F(Differentiation, HoldsAtZero) {
  EXPECT_NEAR(value(derivative(indexed(1, call(besjop, x())), 1)), 0.5, 1e-8);
  EXPECT_NEAR(value(derivative(indexed(1, call(besiop, x())), 1)), 0.5, 1e-8);
  EXPECT_EQ(value(derivative(power(call(abs, x()), 2.5), 1)), 0);
}

TEST_F(Differentiation, LeavesByVariableAndTime) {
  EXPECT_TREE(derivative(u(1) * v(), -1), basis(1) * v());
  EXPECT_TREE(derivative(leaf(vardot, 1), -1), basis() * leaf(dotwate));
  EXPECT_TREE(derivative(call(passive, u()) * leaf(globalvar, 3), -3), call(passive, u()));
  EXPECT_TREE(derivative(call(passive, u()), -1), 0);
  EXPECT_TREE(derivative(leaf(globalvar, 3) + leaf(tcoordop), 4), leaf(globalvar, 3, 4) + 1);
  EXPECT_REPORTS(derivative(along(1, along(1, u(1))), 1), "TOO MANY DERIVATIVES");
  EXPECT_REPORTS(derivative(call(round, u()), 1), "Can't Differentiate This Function");
  EXPECT_REPORTS(derivative(call(gamma, x()), 1), "Can't Differentiate This Function");
}

TEST_F(Differentiation, CylinderHasTheDerivativesOfItsHeight) {
  const F cylinder = call(cylspec, call(pointval, 0.1, 0.2, 3), call(pointval, 0.6, 0.8, 0),
                          call(pointval, 2, 0.25, -1));
  const F gradient = Differentiator::gradient3(context, cylinder.tree);
  const F second = Differentiator::second_derivatives(context, gradient.tree);
  const auto difference = [&](const Tree& f, int direction) {
    DPoint3 at{0.9, -0.3, 0}, step;
    step[direction] = 1e-5;
    return (ev.eval_at_point(f, at + step) - ev.eval_at_point(f, at - step)) / 2e-5;
  };
  DPoint3 g, h;
  ev.eval_vector_at(g, gradient.tree, {0.9, -0.3, 0});
  ev.eval_vector_at(h, second.tree, {0.9, -0.3, 0});
  EXPECT_NEAR(g.x, difference(cylinder.tree, 1), 1e-8);
  EXPECT_NEAR(g.y, difference(cylinder.tree, 2), 1e-8);
  EXPECT_NEAR(h.x, difference(gradient->leaf(1), 1), 1e-8);
  EXPECT_NEAR(h.y, difference(gradient->leaf(1), 2), 1e-8);
  EXPECT_NEAR(h.z, difference(gradient->leaf(2), 2), 1e-8);
}

TEST_F(Differentiation, AnIntegralVariesInTimeAndWithTheVariablesOnly) {
  load(2, skew_cell(2));
  FitValues& fit = problem.fits.emplace_back();
  fit.region_set.set(1);
  fit.region_trees.push(std::move(shared(call(expop, u()) * u()).tree));
  const F reference = leaf(volint, 1);
  EXPECT_TREE(derivative(reference, 1), 0);

  context.region = 0;  // As in a report.
  const F rate = derivative(reference, 4);
  const F slope = (1 + u()) * call(expop, u());
  EXPECT_NEAR(ev.cell_integral(fit.vector_trees[1][4], true),
              ev.cell_integral((slope * leaf(vardot, 1)).tree, true), 1e-13);
  fit.value = 5;
  fit.vector_results[4] = 7;
  fit.valid = true;
  EXPECT_EQ(value(rate), 7);

  context.region = 1;
  problem.integral_mode = true;
  BasisArray row, expected;
  ev.basis_array_in_context(row, shared(derivative(3 * reference, -1)).tree, &fit.region_set);
  ev.integrate_basis_array(expected, weak(3 * slope).tree);
  ASSERT_EQ(row.size(), 6);
  for (int i = 1; i <= 6; ++i) EXPECT_NEAR(row[i], expected[i], 1e-13);
}

}  // namespace
}  // namespace quorvex::formula
