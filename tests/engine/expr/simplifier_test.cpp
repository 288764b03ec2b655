#include <complex>
#include <random>

#include "engine/expr/scalar_functions.h"
#include "tests/engine/expr/formula.h"

namespace quorvex::formula {
namespace {

using enum Op;
using Simplification = Expressions;

TEST_F(Simplification, ReachesTheExpectedForms) {
  F frozen = F(2) + 3;
  frozen->frozen = true;
  const std::pair<F, F> cases[] = {
      {0 * x() + 1 * y(), y()},
      {2 * (x() * 3), x() * 6},
      {(x() * y()) / y(), x()},
      {6 / (2 * y()), 3 / y()},
      {F(5) / 0, F(5) / 0},
      {F(1) / -1e-301, -1e300},
      {power(x(), 0.5), call(sqrt, x())},
      {u() * power(x(), -3), u() / indexed(3, call(intpower, x()))},
      {power(0, 0), 1},
      {call(expop, 800), 1e300},
      {call(logop, -2), call(logop, -2)},
      {call(sqrt, -4), -2},  // as evaluated
      {-(x() - y()), y() - x()},
      {call(sinop, -x()) * call(cosop, -x()), -(call(sinop, x()) * call(cosop, x()))},
      {call(ltnop, -x(), -y()), call(ltnop, y(), x())},
      {call(lognot, call(gtrop, 1, 2)), 1},
      {when(0, x(), y()) + when(u(), z(), z()), y() + z()},
      {call(sqrt, x() * x()), call(abs, x())},
      {frozen, frozen},
      {classified((leaf(lambda) - x()) * u()), leaf(lambda) * u() - x() * u()},
  };
  for (const auto& [tree, expected] : cases) EXPECT_TREE(simplified(tree), expected);
  EXPECT_REPORTS(simplified(x() / 0), "DIVIDE BY ZERO!");
  EXPECT_REPORTS(simplified(call(acosop, 1.1)), "ACOS Argument Out of Range");
}

/// Random scalar trees together with their value at `kPoint`. Every subtree stays of moderate size
/// and away from singular points, jumps and cancellation.
class RandomTrees {
 public:
  static constexpr DPoint3 kPoint{0.7312, -1.2943, 1.8171};
  struct Sample {
    F tree;
    double value;
  };

  Sample next(int depth) {
    for (;;) {
      if (depth == 0) return terminal();
      if (!seen_.empty() && pick(4) == 0) return seen_[pick(static_cast<int>(seen_.size()))];
      const std::optional<Sample> sample = compound(depth);
      if (!sample) continue;
      const double size = std::abs(sample->value);
      if (size != 0 && !(size > 0.02 && size < 50)) continue;
      if (depth <= 2) seen_.push_back(*sample);
      return *sample;
    }
  }
  void forget() { seen_.clear(); }

 private:
  int pick(int n) { return static_cast<int>(random_() % n); }

  Sample terminal() {
    constexpr double kConstants[] = {0, 1, -1, 2, 0.5, -3};
    const int n = pick(12);
    if (n < 6) return {kConstants[n], kConstants[n]};
    return {trees::coordinate_node(n % 3 + 1), kPoint[n % 3 + 1]};
  }

  std::optional<Sample> compound(int depth) {
    constexpr Op kOps[] = {addop, addop,  subop,    subop,    mulop,  mulop,   mulop, mulop,
                           divop, divop,  negateop, negateop, square, sqrt,    abs,   sinop,
                           cosop, tanhop, expop,    logop,    atanop, recipop, minop, maxop,
                           ltnop, ifthen, intpower, intpower, powerop};
    const Op op = kOps[pick(std::size(kOps))];
    const Sample a = next(pick(depth));
    if (op_info(op).Leaves == 1) {
      const bool positive = op == sqrt || op == logop;
      if ((positive && a.value <= 0) || ((op == recipop || op == intpower) && a.value == 0))
        return {};
      const int n = op == intpower ? pick(8) - 3 : 0;
      return Sample{indexed(n, call(op, a.tree)), scalar_functions::unary(op, n, a.value)};
    }
    const Sample b = next(depth - 1);
    if (op == ifthen) {
      const bool first = pick(2) == 0;
      return Sample{when(call(first ? gtrop : ltnop, x(), y()), a.tree, b.tree),
                    first ? a.value : b.value};
    }
    if ((op == divop && b.value == 0) || (op == powerop && a.value <= 0)) return {};
    if (op == ltnop && std::abs(a.value - b.value) < 1e-3) return {};
    return Sample{call(op, a.tree, b.tree), scalar_functions::binary(op, a.value, b.value)};
  }

  std::mt19937 random_{7};
  std::vector<Sample> seen_;
};

TEST_F(Simplification, KeepsTheValueOfRandomTreesAndIsFinal) {
  RandomTrees random;
  for (int trial = 0; trial < 10000; ++trial) {
    random.forget();
    const auto [original, expected] = random.next(6);
    F tree = simplified(original);
    bool changed = false;
    tree = treesimp::simplify(context, std::move(tree.tree), changed);
    ASSERT_FALSE(changed) << listing(original.tree);
    ASSERT_NEAR(ev.eval_at_point(shared(tree).tree, RandomTrees::kPoint), expected,
                1e-10 * (1 + std::abs(expected)))
        << listing(original.tree) << listing(tree.tree);
  }
  EXPECT_GT(subexpressions.count, 1000) << "the trees no longer exercise sharing";
}

TEST_F(Simplification, ComplexFormsAgreeWithTheStandardLibrary) {
  const std::complex<double> a(0.6, -1.3), b(-0.9, 0.5), i(0, 1);
  const F p = cpx(x(), y()), q = cpx(z(), 0.5);
  const std::pair<F, std::complex<double>> cases[] = {
      {p * q - 2 / p + q / p, a * b - 2.0 / a + b / a},
      {x() - p * p + call(conjg, -q), 0.6 - a * a + std::conj(-b)},
      {call(cexpop, p) + call(cexpop2, y(), x()), std::exp(a) + std::exp(-1.3 + 0.6 * i)},
      {call(clogop, q) * call(cabsop, p), std::log(b) * std::abs(a)},
      {call(csqrtop, p) - call(csqrtop, q) / 3, std::sqrt(a) - std::sqrt(b) / 3.0},
      {when(x(), p, 0 * q) + call(cargop, q), a + std::arg(b)},
  };
  for (const auto& [tree, expected] : cases) {
    for (const F& form : {tree, simplified(tree)}) {
      EXPECT_NEAR(value_at(call(realpart, form), {0.6, -1.3, -0.9}), expected.real(), 1e-13);
      EXPECT_NEAR(value(call(imagpart, form)), expected.imag(), 1e-13) << listing(form.tree);
    }
  }
  EXPECT_NEAR(value(simplified(call(imagpart, power(p, 2.5)))), std::pow(a, 2.5).imag(), 1e-13);
  EXPECT_NEAR(value(simplified(call(realpart, cpx(p, q)))), (a + i * b).real(), 1e-13);
}

TEST_F(Simplification, VectorAndTensorAlgebra) {
  problem.space = 3;
  const F a = vec(1, 2, 3), b = vec(4, 5, 6);
  const F t = call(tensor, vec(1, 2, 0), vec(0, 0, 0), vec(7, 8, 9));
  problem.parameters[1] = classified(t).copy();
  problem.parameters[2] = trees::new_real(2);
  problem.parameters[3] = classified(a).copy();
  const std::pair<F, F> cases[] = {
      {call(vdot, a, b), 32},
      {call(vcross, a, b), vec(-3, 6, -3)},
      {call(vmul, a, b) - 2 * a, vec(2, 6, 12)},
      {leaf(nullvector) - a / 2, vec(-0.5, -1, -1.5)},
      {call(vecleng, -vec(3, 4, 0)), 5},
      {call(vdot, t, a), vec(5, 0, 50)},
      {call(vdot, a, t), vec(22, 26, 27)},
      {call(tyzcomp, t), 0},
      {call(tyzcomp, call(transposop, t)), 8},
      {call(tzxcomp, call(mulmulop, t, t)), 70},
      {call(txzcomp, a * b - t), 6},
      {call(tzycomp, -(leaf(param, 2) * leaf(param, 1))), -(leaf(param, 2) * 8)},
      {call(vycomp, leaf(param, 3) + b), 7},
  };
  for (const auto& [tree, expected] : cases) EXPECT_TREE(simplified(tree), expected);
  EXPECT_REPORTS(simplified(a + trees::vector_of_trees(x().copy(), y().copy())),
                 "Incompatible vector dimensions");
  EXPECT_REPORTS(simplified(call(vcross, t, a)), "tensor <cross> vector is not implemented.");
  EXPECT_REPORTS(simplified(call(vecleng, vec(cpx(1, 2), 1, 1))), "components must be scalar");

  // A region may still redefine the parameter, so the general context must not look inside it.
  context.region = 0;
  EXPECT_EQ(simplified(call(vycomp, leaf(param, 3)))->op, vycomp);
  EXPECT_EQ(value(call(vycomp, leaf(param, 3)) + call(tzycomp, leaf(param, 1))), 10);
}

}  // namespace
}  // namespace quorvex::formula
