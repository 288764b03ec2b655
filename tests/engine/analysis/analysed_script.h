// A script without BOUNDARIES, analysed on bare compartments and evaluated on one free cell.
#pragma once

#include "engine/analysis/analyze.h"
#include "engine/analysis/modifier.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/tree_walks.h"
#include "engine/problem/run_setup.h"
#include "tests/engine/script/parsed_script.h"
#include "tests/support/single_cell.h"

namespace quorvex {

struct AnalysedScript : ParsedScript {
  /// The cell is small, so that the rules integrate smooth coefficients almost exactly.
  static constexpr double kCellSize = 0.0005;

  explicit AnalysedScript(const std::string& text, int regions = 1) : ParsedScript(text) {
    EXPECT_TRUE(error.empty() || error == "No Time Range Has been Specified") << error << text;
    problem.domain->dimension = problem.dimension;
    for (int n = 1; n <= regions; ++n) problem.domain->new_region(RegionKind::includereg);
    problem.select_quadrature();
    problem.time_weight = 3;
    solution.create(problem.nvars, problem.nglobals, true);
    int seed = 0;
    for (DVector2* table : {&solution.values, &solution.dots})
      for (DVector& row : *table)
        for (LayoutEntry entry : default_basis(problem.dimension, 3).layout)
          row.push((entry.level() == 1 ? 0.5 : 0) +
                   std::pow(kCellSize, entry.level()) * std::sin(1.7 * ++seed));
    solution.global_values.fill(0.7);
    solution.global_dots.fill(-0.4);
  }

  /// The message of the script error, or nothing.
  std::string analyse() {
    try {
      analyze_eq(problem);
    } catch (const RTException& fault) {
      return fault.message;
    }
    return {};
  }

  EquationRecord& equation(int number = 1) { return problem.formulas.equations[number]; }

  Tree tree_of(const std::string& name, int region = 1) {
    ProblemContext context{problem, region};
    return Modifier::value_tree(context, trees::new_node(Op::param, symbol(name).index));
  }

  /// A definition's components at a point.
  DPoint3 at(const std::string& name, const DPoint3& point, int region = 1) {
    EvaluatorLease evaluator{source_of(problem)};
    evaluator->element.region = region;
    DPoint3 result{};
    evaluator->eval_vector_at(result, tree_of(name, region), point);
    return result;
  }

  /// Ready to integrate over the cell, with the solution as it now stands.
  Evaluator& cell() {
    evaluator.attach(source_of(problem));
    std::vector<DPoint3> corners = skew_cell(problem.dimension);
    for (DPoint3& corner : corners)
      for (int axis = 1; axis <= problem.dimension; ++axis)
        corner[axis] = 0.9 + kCellSize * corner[axis];
    load_single_cell(evaluator.element, 3, corners);
    evaluator.set_state(&solution, 0.3);
    evaluator.cell_quadrature();
    evaluator.side_quadrature();
    return evaluator;
  }

  DVector residual(TreeRef form) {
    DVector result;
    cell().integrate_basis_array(result, form);
    return result;
  }

  SolutionSet solution;
  Evaluator evaluator;
};

}  // namespace quorvex
