// Trees written as C++ expressions, and a small problem for them to refer to.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/thread_context.h"
#include "engine/expr/classifier.h"
#include "engine/expr/differentiator.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/fit_values.h"
#include "engine/expr/simplifier.h"
#include "engine/expr/subexpressions.h"
#include "engine/expr/table_record.h"
#include "engine/expr/tree_walks.h"
#include "tests/support/single_cell.h"

namespace quorvex::formula {

/// A tree with value semantics.
struct F {
  Tree tree;
  F(Tree root) : tree(std::move(root)) {}
  F(double x) : tree(trees::new_real(x)) {}
  F(const F& other) : tree(trees::copy_tree(other.tree)) {}
  F(F&&) = default;
  F& operator=(F other) {
    tree = std::move(other.tree);
    return *this;
  }
  TreeNode* operator->() const { return tree.get(); }
  Tree copy() const { return trees::copy_tree(tree); }
};

inline F leaf(Op op, int index = 0, int direction = 0) {
  Tree node = trees::new_node(op, index);
  node->qualifier(1) = static_cast<std::int16_t>(direction);
  return node;
}
inline F call(Op op, F a) { return trees::new_unary(std::move(a.tree), op); }
inline F call(Op op, F a, F b) {
  return trees::new_binary(op, std::move(a.tree), std::move(b.tree));
}
inline F call(Op op, F a, F b, F c) {
  return trees::new_ternary(op, std::move(a.tree), std::move(b.tree), std::move(c.tree));
}
inline F indexed(int index, F node) {
  node->index = index;
  return node;
}
inline F along(int direction, F node) {
  node->add_qualifier(direction);
  return node;
}
inline F operator+(F a, F b) { return call(Op::addop, std::move(a), std::move(b)); }
inline F operator-(F a, F b) { return call(Op::subop, std::move(a), std::move(b)); }
inline F operator*(F a, F b) { return call(Op::mulop, std::move(a), std::move(b)); }
inline F operator/(F a, F b) { return call(Op::divop, std::move(a), std::move(b)); }
inline F operator-(F a) { return call(Op::negateop, std::move(a)); }
inline F power(F a, F b) { return call(Op::powerop, std::move(a), std::move(b)); }
inline F vec(F a, F b, F c) { return call(Op::vector, std::move(a), std::move(b), std::move(c)); }
inline F cpx(F a, F b) { return call(Op::complexval, std::move(a), std::move(b)); }
inline F when(F condition, F then, F otherwise) {
  return call(Op::ifthen, std::move(then), std::move(otherwise), std::move(condition));
}
inline F x() { return trees::coordinate_node(1); }
inline F y() { return trees::coordinate_node(2); }
inline F z() { return trees::coordinate_node(3); }
inline F u(int direction = 0) { return leaf(Op::varble, 1, direction); }
inline F v(int direction = 0) { return leaf(Op::varble, 2, direction); }
inline F basis(int direction = 0) { return leaf(Op::febasis, 0, direction); }
/// The integrand against the test functions, or against their derivatives.
inline F weak(F integrand, int direction = 0, int weighting = BaseWate) {
  F node = indexed(weighting, call(Op::integral, std::move(integrand)));
  node->qualifier(1) = static_cast<std::int16_t>(direction);
  return node;
}

/// Field variables 1 and 2 and global variable 3, on one cell.
struct SmallProblem : ExpressionSource {
  int space = 2;
  SolutionSet values;
  Quadrature volume, surface, line{1, 3};
  std::map<int, Tree> parameters;
  std::map<int, TreeVector> arrays;
  std::map<int, TreeVector2> matrices;
  std::deque<TableRecord> tables;
  mutable std::deque<FitValues> fits;
  mutable int table_errors = 0;
  bool integral_mode = false;

  int dimension() const override { return space; }
  int field_variable_count() const override { return 2; }
  int variable_count() const override { return 3; }
  bool variable_exists(int variable, int region) const override { return variable + region != 4; }
  double time_weight() const override { return 10; }
  const SolutionSet* solution(int) const override { return &values; }
  const Quadrature* volume_rule() const override { return &volume; }
  const Quadrature* surface_rule() const override { return &surface; }
  const Quadrature* line_rule() const override { return &line; }
  int cell_side_bdid(int, int side) const override { return side; }
  bool differentiates_integrals() const override { return integral_mode; }
  TreeNode* get_param(int n, int) const override { return parameters.at(n).get(); }
  RhsClass declared_class(int) const override { return RhsClass::Constex; }
  const TreeVector& array_elements(int n) const override { return arrays.at(n); }
  const TreeVector2& matrix_rows(int n) const override { return matrices.at(n); }
  const TableRecord& table(int n) const override { return tables.at(n - 1); }
  FitValues* fit(int n) const override { return &fits.at(n - 1); }
  void save_table_error(int, const DPoint3&, const TableRecord&, const TreeNode&) const override {
    ++table_errors;
  }
  bool load_cell_at(Element& element, const DPoint3& point, double tolerance) const override {
    load_single_cell(element, 2, skew_cell(space));
    return element.locator.inside(point, tolerance);
  }
};

class Expressions : public testing::Test {
 protected:
  Expressions() {
    thread_context().out = nullptr;
    set_debug_file(nullptr, false);
  }

  /// Loads the cell and gives the variables uneven coefficients.
  void load(int order, const std::vector<DPoint3>& corners) {
    const int n = problem.space = static_cast<int>(corners.size()) - 1;
    constexpr int kPoints[] = {1, 4, 7, 15};
    problem.volume.init(n, kPoints[n]);
    problem.surface.init(n - 1, kPoints[n - 1]);
    load_single_cell(ev.element, order, corners);
    problem.values.create(3, 1, true);
    for (int k : {1, 2}) {
      for (int i = 1; i <= ev.element.NCOF; ++i) {
        problem.values.values[k].resize(i);
        problem.values.dots[k].resize(i);
        problem.values.values[k][i] = 0.5 + 0.3 * std::sin(i * k + 0.5);
        problem.values.dots[k][i] = std::cos(i + k);
      }
    }
    problem.values.global_values[1] = 0.8;
    ev.set_state(&problem.values, 0);
    ev.element.locator.move_to_centroid();
    ev.cell_quadrature();
  }

  F simplified(F f) { return treesimp::simplify(context, std::move(f.tree)); }
  F derivative(F f, int d) { return Differentiator::differ(context, std::move(f.tree), d); }
  F classified(F f) {
    Classifier::classify_rhs(context, f.tree);
    Classifier::classify_value(context, f.tree);
    return f;
  }
  F shared(F f) {
    f = classified(std::move(f));
    trees::share_subexpressions(f.tree, subexpressions);
    return f;
  }
  double value(const F& f) { return ev.eval_in_context(classified(f).tree); }
  double value_at(const F& f, const DPoint3& point) {
    if (ev.element.cell != 0) ev.element.locator.localize(point);
    ev.element.locator.point = point;
    return value(f);
  }

  /// The table of s^2 + 3t over a grid; t is absent when its code is 0.
  F add_table(int first_code, int second_code = 0) {
    TableRecord& table = problem.tables.emplace_back();
    table.codes = {first_code, second_code, 0};
    table.grid = std::make_unique<GridTable>();
    GridTable& grid = *table.grid;
    grid.dimension = table.dimension = second_code ? 2 : 1;
    grid.X = {-1, 0, 2, 5};
    if (second_code) grid.Y = {0, 4};
    grid.resize(4, table.dimension);
    for (int i = 1; i <= 4; ++i)
      for (int j = 1; j <= table.dimension; ++j)
        grid.at(i, j) = grid.X[i] * grid.X[i] + 12 * (j - 1);
    return leaf(Op::tableval, static_cast<int>(problem.tables.size()));
  }

  SmallProblem problem;
  TreeContext context{problem, 1};
  Evaluator ev{problem};
  SubexpressionTable subexpressions;
};

/// The message of the error that the action raises.
template <class Action>
std::string error_of(const Action& action) {
  try {
    action();
  } catch (const RTException& error) {
    return error.message;
  }
  return "no error";
}

#define EXPECT_REPORTS(statement, text) \
  EXPECT_PRED_FORMAT2(testing::IsSubstring, text, error_of([&] { statement; }))

inline std::string listing(TreeRef tree) {
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* file = open_memstream(&text, &size);
  trees::dump_tree(tree, file);
  std::fclose(file);
  const std::string result = text;
  std::free(text);
  return result;
}

#define EXPECT_TREE(actual, expected)                                                             \
  do {                                                                                            \
    const F got = (actual), wanted = (expected);                                                  \
    EXPECT_TRUE(trees::equal_trees(got.tree, wanted.tree)) << listing(got.tree) << "instead of\n" \
                                                           << listing(wanted.tree);               \
  } while (false)

}  // namespace quorvex::formula
