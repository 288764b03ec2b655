#include <algorithm>
#include <cmath>
#include <string_view>
#include <thread>
#include <vector>

#include "tests/engine/expr/formula.h"

namespace quorvex::formula {
namespace {

using enum Op;
using CellIntegrals = Expressions;

F boundary(F integrand, int axis = 0) {
  F node = call(bintegral, std::move(integrand));
  node->qualifier(1) = static_cast<std::int16_t>(axis);
  return node;
}

F nonlinear_form() {
  const F k = 1 + u() * u() + call(swageif, 1, v(), indexed(1, call(fuzzop, u() - 0.5)));
  return weak(k * u(1), 1) + weak(k * u(2), 2) -
         weak(call(expop, u()) * leaf(globalvar, 3) + when(call(gtrop, x(), 0.8), u(1) / u(), v()));
}

TEST_F(CellIntegrals, MassAndStiffnessOfTheUnitTriangle) {
  load(1, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  DMatrix mass, stiffness, motion;
  ev.cell_jacobian(mass, weak(basis()).tree);
  ev.cell_jacobian(stiffness, (weak(basis(1), 1) + weak(basis(2), 2) + weak(x())).tree);
  ev.gradient_matrices(nullptr, &motion, nullptr, weak(1).tree);
  const DMatrix expected{{1, -0.5, -0.5}, {-0.5, 0.5, 0}, {-0.5, 0, 0.5}};
  for (int i = 1; i <= 3; ++i) {
    for (int j = 1; j <= 3; ++j) {
      EXPECT_NEAR(mass(i, j), (i == j ? 2 : 1) / 24.0, 1e-12);
      EXPECT_NEAR(stiffness(i, j), expected(i, j), 1e-12);
      EXPECT_NEAR(motion(i, j), (j - 2) / 6.0, 1e-12);
    }
  }
}

TEST_F(CellIntegrals, JacobiansMatchDifferencesOfTheResidual) {
  for (int dimension : {1, 2, 3}) {
    load(dimension == 2 ? 3 : 2, skew_cell(dimension));
    ev.side_quadrature();
    const F volume = nonlinear_form();
    const F side = boundary(call(vncomp, vec(u() * u(1), v(), u()))) - boundary(u() * u(), 1);
    const auto residual = [&](bool on_side) {
      ev.set_state(&problem.values, 0);
      DVector out;
      if (on_side) ev.side_basis_integral(out, shared(side).tree, 2);
      if (!on_side) ev.integrate_basis_array(out, shared(volume).tree);
      return out;
    };
    const auto expect_column = [&](const DMatrix& jacobian, int j, double& unknown, bool on_side) {
      const double saved = unknown;
      unknown = saved + 1e-6;
      const DVector above = residual(on_side);
      unknown = saved - 1e-6;
      const DVector below = residual(on_side);
      unknown = saved;
      ev.set_state(&problem.values, 0);
      for (int i = 1; i <= above.size(); ++i)
        EXPECT_NEAR(jacobian(i, j), (above[i] - below[i]) / 2e-6, 1e-6) << dimension << on_side;
    };
    DMatrix inner, outer, column;
    ev.cell_jacobian(inner, shared(derivative(volume, -1)).tree);
    ev.side_matrix(outer, shared(derivative(side, -1)).tree, 2);
    ev.cell_jacobian_column(column, shared(derivative(volume, -3)).tree);
    for (int j = 1; j <= ev.element.NCOF; ++j) {
      expect_column(inner, j, problem.values.values[1][j], false);
      expect_column(outer, j, problem.values.values[1][j], true);
    }
    expect_column(column, 1, problem.values.global_values[1], false);
  }
}

TEST_F(CellIntegrals, BoundaryWeightsObeyTheDivergenceTheorem) {
  for (int dimension : {1, 2, 3}) {
    load(1, skew_cell(dimension));
    ev.side_quadrature();
    double scaled = 0, unit = 0;
    for (int side = 1; side <= dimension + 1; ++side) {
      scaled += ev.side_integral(boundary(x(), 1).tree, side, false);
      unit += ev.side_integral(classified(call(vncomp, vec(x(), 0, 0))).tree, side, true);
    }
    EXPECT_NEAR(scaled, ev.element.straight_measure(), 1e-12);
    EXPECT_NEAR(unit, ev.element.straight_measure(), 1e-12);
  }
  for (int leg = 1; leg <= 6; ++leg) {
    ev.leg_quadrature(leg);
    BasisArray loads;
    ev.leg_basis_integral(loads, boundary(2).tree, leg);
    const auto [first, second] = kEdgeCorners[leg];
    const double length = norm(ev.element.vertices[first] - ev.element.vertices[second]);
    EXPECT_NEAR(loads[first], length, 1e-12);
    EXPECT_NEAR(loads[second], length, 1e-12);
  }
}

TEST_F(CellIntegrals, ABoundaryIntegralInAnArrayCoversTheSelectedSides) {
  load(1, {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}});
  FitValues& fit = problem.fits.emplace_back();
  fit.region_set.set(1);
  fit.side_set.set(1);
  fit.side_set.set(3);
  fit.interior_edge_set.set(1);
  BasisArray row;
  ev.eval_basis_array(row, (indexed(1, boundary(basis())) + call(sumop, 2, 1, basis())).tree);
  EXPECT_NEAR(norm(DPoint3{row[1], row[2], row[3]} - DPoint3{1.5, 2.75, 1.25}), 0, 1e-12);
}

TEST_F(CellIntegrals, UpwindingShiftsTheTestFunctionsAlongTheFlow) {
  EXPECT_NEAR(upwind_factor(1, 1, 1, 0), 0.163953, 1e-6);
  EXPECT_NEAR(upwind_factor(10, 1, 1, 0), 1 / std::tanh(0.05) - 20, 1e-8);
  EXPECT_EQ(upwind_factor(0, 2, 1, 0.1), 0.2);

  // Pure advection on a segment gives one-sided differences, however often it is asked for.
  load(1, {{0, 0, 0}, {2, 0, 0}});
  for (int pass = 0; pass < 2; ++pass)
    ev.upwind_weights(nullptr, classified(vec(3, 0, 0)).tree, false, 1);
  DMatrix m;
  ev.cell_jacobian(m, weak(3 * basis(1), 0, SumWate).tree);
  EXPECT_NEAR(m(1, 1), 0, 1e-12);
  EXPECT_NEAR(m(2, 1), -3, 1e-12);
  EXPECT_NEAR(m(2, 2), 3, 1e-12);
}

TEST_F(CellIntegrals, ThreadsShareTreesAndGetTheSameBits) {
  load(2, skew_cell(2));
  const F tree = shared(derivative(nonlinear_form(), -1));
  DMatrix expected;
  ev.cell_jacobian(expected, tree.tree);
  std::atomic<int> mismatches = 0;
  const auto work = [&] {
    const EvaluatorLease lease(problem);
    DMatrix m;
    for (int pass = 0; pass < 200; ++pass) {
      load_single_cell(lease->element, 2, skew_cell(2));
      lease->cell_quadrature();
      lease->cell_jacobian(m, tree.tree);
      mismatches += !std::equal(m.begin(), m.end(), expected.begin());
    }
  };
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < 8; ++i) threads.emplace_back(work);
  }
  EXPECT_EQ(mismatches, 0);
}

/// The same sums as the compiled form, by walking the tree.
template <class Sum>
auto walked(F& form, const Sum& sum) {
  const std::shared_ptr<const CompiledForms> forms = std::exchange(form->forms, nullptr);
  auto result = sum();
  form->forms = forms;
  return result;
}

TEST_F(CellIntegrals, CompiledFormsGiveTheWalksBitsAndErrors) {
  load(2, skew_cell(2));
  // Shared subexpressions, branches, functions, rates, constants and products on either side of
  // the basis functions.
  const F bratu = weak(u(1), 1) + weak(u(2), 2) - weak(6 * call(expop, u())) + 2.5;
  const F rates = weak(leaf(vardot, 1)) - weak(x() * u() / (1 + y() * y()), 2);
  std::vector<F> forms = {nonlinear_form(), bratu, rates};
  // From one to five terms, of bare and negated fields and a constant: the sums at a point go
  // through all entries at once where no term walks a tree, as in all of these.
  F terms = weak(-u(1), 1);
  forms.push_back(terms);
  for (const F& term : {weak(u(2), 2), weak(-leaf(vardot, 1)), 1.5 + weak(x() * v(1), 1)})
    forms.push_back(terms = terms - term);
  int steps_only = 0;
  for (const F& form : forms) {
    F residual = shared(form);
    F jacobian = shared(derivative(form, -1));
    ASSERT_TRUE(residual->forms && residual->forms->residual) << listing(residual.tree);
    ASSERT_TRUE(jacobian->forms && jacobian->forms->jacobian) << listing(jacobian.tree);
    steps_only += residual->forms->residual->steps_only;
    const auto integrate = [&] {
      DVector out;
      ev.integrate_basis_array(out, residual.tree);
      return out;
    };
    const auto matrix = [&] {
      DMatrix out;
      ev.cell_jacobian(out, jacobian.tree);
      return out;
    };
    const DVector vector = integrate();
    const DMatrix square = matrix();
    EXPECT_TRUE(std::ranges::equal(vector, walked(residual, integrate))) << listing(residual.tree);
    EXPECT_TRUE(std::ranges::equal(square, walked(jacobian, matrix))) << listing(jacobian.tree);
  }
  EXPECT_EQ(steps_only, std::ssize(forms) - 1);  // the first has a branch, which is walked

  const std::pair<F, const char*> faults[] = {
      {weak(u() / (x() - x())), "Divide by Zero"},
      {weak(indexed(-2, call(intpower, x() - x()))), "Negative Power of Zero"},
      {weak(call(logop, -u())), "Log of negative number"},
  };
  for (const auto& [fault, message] : faults) {
    F residual = shared(fault);
    DVector out;
    EXPECT_REPORTS(ev.integrate_basis_array(out, residual.tree), message);
    const TreeNode* compiled_node = ev.current_node;
    EXPECT_REPORTS(
        walked(residual, [&] { return (ev.integrate_basis_array(out, residual.tree), 0); }),
        message);
    EXPECT_EQ(compiled_node, ev.current_node);
  }
}

TEST_F(CellIntegrals, FormsOfFieldsSumTheirPointsTogetherWithTheWalksBits) {
  // Rules of 4, 7 and 15 points leave every width of the sums that go side by side.
  for (int dimension : {1, 2, 3}) {
    for (int order : {1, 2, 3}) {
      load(order, skew_cell(dimension));
      const F fields = weak(u(1), 1) - weak(-u(2), 2) + weak(-leaf(vardot, 1)) - weak(v()) + 1.5;
      // A second derivative is read point by point.
      const F second = weak(along(1, u(1))) + weak(u(), 1);
      for (int region : {1, 2}) {  // v is absent from region 2, where it reads as 0
        ev.element.region = region;
        for (const F& form : {fields, second}) {
          F residual = shared(form);
          ASSERT_TRUE(residual->forms && residual->forms->residual) << listing(residual.tree);
          EXPECT_TRUE(residual->forms->residual->fields_only) << listing(residual.tree);
          const auto integrate = [&] {
            DVector out;
            ev.integrate_basis_array(out, residual.tree);
            return out;
          };
          const DVector compiled = integrate();
          EXPECT_TRUE(std::ranges::equal(compiled, walked(residual, integrate)))
              << dimension << order << region << listing(residual.tree);
        }
      }
    }
  }
}

TEST_F(CellIntegrals, CompiledIntegrandsGiveTheWalksBitsAndErrors) {
  load(2, skew_cell(2));
  const F misfit = call(square, u() - call(sinop, 3.1 * x()) * call(sinop, 2.7 * y()));
  const F shared_power = call(expop, u() * v()) * call(expop, u() * v()) / (1 + y() * y());
  const F branch = when(call(gtrop, x(), 0.3), leaf(vardot, 1) * u(1), v(2) - u());
  const F nested = x() * weak(u()) - call(Op::sqrt, v() * v() + 2);
  for (const F& form : {misfit, shared_power, branch, nested, u()}) {
    F integrand = shared(form);
    ASSERT_TRUE(integrand->forms && integrand->forms->value) << listing(integrand.tree);
    for (bool weighted : {true, false}) {
      const auto integrate = [&] { return ev.cell_integral(integrand.tree, weighted); };
      const double compiled = integrate();
      EXPECT_EQ(compiled, walked(integrand, integrate)) << listing(integrand.tree);
    }
  }
  F fault = shared(u() / (x() - x()));
  EXPECT_REPORTS(ev.cell_integral(fault.tree, true), "Divide by Zero");
  const TreeNode* compiled_node = ev.current_node;
  EXPECT_REPORTS(walked(fault, [&] { return ev.cell_integral(fault.tree, true); }),
                 "Divide by Zero");
  EXPECT_EQ(compiled_node, ev.current_node);
}

TEST_F(CellIntegrals, ManyJacobianTermsAddUpAsTheWalkAddsThem) {
  // More terms at a point than are added to the matrix in one pass.
  for (int dimension : {2, 3}) {
    load(2, skew_cell(dimension));
    F sum = weak(u(1), 1);
    for (int k = 2; k <= 7; ++k) sum = sum + weak(k * x() * u(k % dimension + 1), k % 3 + 1);
    sum = sum - weak(call(expop, u()) * u(2));
    F jacobian = shared(derivative(sum, -1));
    ASSERT_TRUE(jacobian->forms && jacobian->forms->jacobian) << listing(jacobian.tree);
    const auto matrix = [&] {
      DMatrix out;
      ev.cell_jacobian(out, jacobian.tree);
      return out;
    };
    const DMatrix square = matrix();
    EXPECT_TRUE(std::ranges::equal(square, walked(jacobian, matrix))) << listing(jacobian.tree);
  }
}

TEST_F(CellIntegrals, CompiledRatesAreThoseOfTheCurrentSolution) {
  load(2, skew_cell(2));
  // Rates under coefficients that vary from point to point, and their gradient.
  const F capacity = 1 + x() * y() + u() * u() + leaf(tcoordop);
  F residual = shared(weak(capacity * leaf(vardot, 1)) + weak(x() * leaf(vardot, 1, 1), 1) -
                      weak(v() * leaf(vardot, 2, 2), 2));
  ASSERT_TRUE(residual->forms && residual->forms->residual) << listing(residual.tree);
  const auto integrate = [&] {
    DVector out;
    ev.integrate_basis_array(out, residual.tree);
    return out;
  };
  for (int step = 1; step <= 3; ++step) {
    ev.time = 0.1 * step;
    const DVector vector = integrate();
    EXPECT_TRUE(std::ranges::equal(vector, walked(residual, integrate))) << step;
    // The next step's rates, in the same cell.
    for (int k : {1, 2})
      for (double& rate : problem.values.dots[k]) rate = std::sin(rate * step + k);
  }
}

TEST_F(CellIntegrals, ABareFieldIntegratesAsTheWalkOfItsTreeDoes) {
  // A bare field is summed without walking a tree; times one, it is walked to the same values.
  for (int order : {1, 2, 3}) {
    load(order, skew_cell(2));
    // The second variable is absent from region 2, and the third has no coefficients.
    for (int region : {1, 2}) {
      ev.element.region = region;
      for (int variable : {1, 2, 3}) {
        const F bare = classified(leaf(varble, variable));
        const F times_one = classified(leaf(varble, variable) * 1.0);
        const Evaluator::Moments direct = ev.cell_integral_and_square(bare.tree);
        const Evaluator::Moments walk = ev.cell_integral_and_square(times_one.tree);
        EXPECT_EQ(direct.integral, walk.integral) << order << region << variable;
        EXPECT_EQ(direct.square, walk.square) << order << region << variable;
        EXPECT_EQ(direct.integral == 0, variable == 3 || (variable == 2 && region == 2));
      }
    }
  }
}

TEST_F(CellIntegrals, ABareFieldRaisesWhatTheWalkOfItsTreeRaises) {
  load(2, skew_cell(3));
  const int cell = ev.element.cell;
  struct Case {
    const char* text;
    int variable;
    bool located, solved;
  };
  // Without a cell and without values, the missing cell is named first, as at a point.
  const Case cases[] = {{"no Location Specified", 1, false, true},
                        {"before it has a value", 1, true, false},
                        {"no Location Specified", 1, false, false},
                        {"Index out of range", 4, true, true}};
  for (const Case& c : cases) {
    ev.element.cell = c.located ? cell : 0;
    ev.set_state(c.solved ? &problem.values : nullptr, 0);
    const F bare = classified(leaf(varble, c.variable));
    const F times_one = classified(leaf(varble, c.variable) * 1.0);
    const std::string direct = error_of([&] { ev.cell_integral_and_square(bare.tree); });
    EXPECT_PRED_FORMAT2(testing::IsSubstring, c.text, direct);
    EXPECT_EQ(direct, error_of([&] { ev.cell_integral_and_square(times_one.tree); }));
  }
}

/// `count` nested sums of the leaf, leaning right so that each level takes two more stack entries.
F right_leaning(int count, F (*leaf)()) {
  F sum = leaf();
  for (int k = 1; k < count; ++k) sum = leaf() + (k * sum);
  return sum;
}

TEST_F(CellIntegrals, CompiledFormsMatchTheWalkForEveryOperator) {
  load(2, skew_cell(2));
  ev.time = 0.37;
  const auto t = [] { return leaf(tcoordop); };
  const auto ipow = [](F base, int exponent) { return indexed(exponent, call(intpower, base)); };
  // Each integrand enters several terms; their derivatives put its steps in factors of the basis.
  const std::pair<const char*, F> integrands[] = {
      {"unary minus", -u() * -(-x()) - -(F(2.0) * F(3.0)) + -F(0.0) * v()},
      {"folded constants", (F(2.0) + F(3.0)) * u() - (-F(4.0)) * (F(1.5) - F(2.0)) * v() +
                               call(square, F(1.5)) * y() + (F(0.5) + x())},
      {"real powers", power(u(), 2.5) + power(1 + x() * x(), -1.5) + power(2.0, u())},
      {"whole powers", ipow(u(), 3) + ipow(1 + u() * u(), -2) + call(square, v() - x())},
      {"functions of fields", call(expop, u()) + call(logop, 1 + u() * u()) + call(sqrt, 2 + v()) +
                                  call(sinop, u(1)) * call(cosop, u(2)) + call(tanhop, v()) +
                                  call(abs, x() - u()) + call(erfop, u()) +
                                  call(atan2op, u(), 1 + v())},
      {"conditions", when(call(gtrop, x(), 0.3), u() * u(), v()) + call(ustepf, u() - 0.6) +
                         call(signop, y() - 0.2) * u()},
      {"minimum and maximum", call(minop, u(), v()) * call(maxop, x(), u(2))},
      {"quotients", u() / (1 + x() * x()) - (y() + 1) / (2 + v() * u(1))},
      {"rates and time", leaf(vardot, 1) * t() + leaf(vardot, 2, 1) + call(sinop, 3 * t()) * u()},
      {"derivatives", u(1) * u(1) + u(2) * v(2) + along(1, u(2)) + along(2, v(2))},
      {"a field absent from the region", v() * v(1) + v(2)},
      {"global variables", leaf(globalvar, 3) * u() + leaf(globalvar, 3)},
      {"shared subexpressions",
       call(expop, u() * x() + 1) * (u() * x() + 1) + call(sqrt, 1 + (u() * x() + 1) * v())},
      {"more fields than the program caches", right_leaning(5, [] { return u() + u(1) + v(); })},
      {"deep nesting within the stack", right_leaning(8, x)},
      {"deep nesting past the stack", right_leaning(40, [] { return u(); })},
  };
  for (const auto& [name, integrand] : integrands) {
    SCOPED_TRACE(name);
    // In region 2 the second field is absent, and reads as zero off the boundary.
    ev.element.region = std::string_view(name).starts_with("a field absent") ? 2 : 1;
    const F form = weak(integrand, 1) + weak(integrand * integrand) - weak(-(2 * integrand), 2) +
                   3.5 - weak(u() * integrand * v());
    F residual = shared(form);
    F jacobian = shared(derivative(form, -1));
    const auto integrate = [&] {
      DVector out;
      ev.integrate_basis_array(out, residual.tree);
      return out;
    };
    const auto matrix = [&] {
      DMatrix out;
      ev.cell_jacobian(out, jacobian.tree);
      return out;
    };
    ev.flags = 0;
    const DVector vector = integrate();
    const DMatrix square = matrix();
    const unsigned flags = std::exchange(ev.flags, 0);
    EXPECT_TRUE(std::ranges::equal(vector, walked(residual, integrate))) << name;
    EXPECT_TRUE(std::ranges::equal(square, walked(jacobian, matrix))) << name;
    EXPECT_EQ(flags, ev.flags) << name;
    EXPECT_TRUE(std::ranges::all_of(vector, [](double x) { return std::isfinite(x); })) << name;
    // Only a program too deep for its stack is left to the walk.
    const bool deep = std::string_view(name).ends_with("past the stack");
    EXPECT_EQ(residual->forms && residual->forms->residual, !deep) << name;

    // The integrand on its own, as the volume integrals of records take it.
    F whole = shared(integrand);
    ASSERT_EQ(whole->forms && whole->forms->value, !deep) << name;
    const auto integral = [&] { return ev.cell_integral(whole.tree, true); };
    ev.flags = 0;
    const double compiled = integral();
    const unsigned integral_flags = std::exchange(ev.flags, 0);
    EXPECT_EQ(compiled, walked(whole, integral)) << name;
    EXPECT_EQ(integral_flags, ev.flags) << name;
  }
}

}  // namespace
}  // namespace quorvex::formula
