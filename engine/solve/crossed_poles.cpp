#include "engine/solve/crossed_poles.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "baselib/runtime/trace.h"
#include "engine/analysis/modifier.h"
#include "engine/analysis/problem_context.h"
#include "engine/expr/classifier.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/tree_walks.h"

namespace quorvex::cgsolve {
namespace {

struct Pole {
  const TreeNode* factor;
  Tree magnitude;  ///< abs(factor)
  int region;
  double positive = 0, negative = 0;  ///< the integrals of its positive and negative parts
};

/// Adds the factors of a divisor whose sign can change: a power of a factor with a positive
/// exponent, or its negative, is 0 where the factor is.
void add_factors(std::vector<const TreeNode*>& factors, const TreeNode* node) {
  while (node && ((node->op == Op::intpower && node->index > 0) || node->op == Op::square ||
                  node->op == Op::negateop ||
                  (node->op == Op::powerop && trees::constant_exponent(*node) > 0)))
    node = node->leaf(1).get();
  if (!node) return;
  if (node->op == Op::mulop) {
    add_factors(factors, node->leaf(1).get());
    add_factors(factors, node->leaf(2).get());
    return;
  }
  if (std::find(factors.begin(), factors.end(), node) == factors.end()) factors.push_back(node);
}

/// Whether the factor has a number of its own at a point of a cell: not a function's argument, a
/// SUM's index or a value from the other side of a contact, and not a vector or complex value.
bool evaluable_alone(ProblemContext& context, const TreeNode* factor) {
  const auto bound = [](const TreeNode& node) {
    return node.op == Op::fargop || node.op == Op::sumvar || node.op == Op::jump;
  };
  if (trees::find_node(factor, bound)) return false;
  Tree copy = trees::copy_tree(factor);
  try {
    return Classifier::classify_value(context, copy) == ValueClass::Scalar;
  } catch (const RTException&) {
    return false;
  }
}

std::vector<Pole> candidate_poles(PDEData& problem) {
  std::vector<Pole> poles;
  for (int region = 1; region <= problem.domain->regions.size(); ++region) {
    ProblemContext context{problem, region};
    std::vector<const TreeNode*> divisors, factors;
    for (int e : problem.active_eqs)
      Modifier::find_divisors(context, divisors, problem.formulas.equations[e].raw_equation);
    for (const TreeNode* divisor : divisors) add_factors(factors, divisor);
    for (const TreeNode* factor : factors) {
      std::vector<int> variables;
      Modifier::find_variables(context, variables, factor);
      if (variables.empty() || !evaluable_alone(context, factor)) continue;
      poles.push_back({factor, trees::new_unary(trees::copy_tree(factor), Op::abs), region});
    }
  }
  return poles;
}

}  // namespace

std::string crossed_poles(PDEData& problem) {
  TraceScope trace{"cgsolve::crossed_poles"};
  std::vector<Pole> poles = candidate_poles(problem);
  if (poles.empty()) return {};
  const CompMesh& mesh = problem.mesh;
  EvaluatorLease evaluator{source_of(problem), mesh, &problem.solution(), problem.current_time()};
  Element& element = evaluator->element;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell)) continue;
    mesh.load_cell(element, cell);
    bool prepared = false;
    for (Pole& pole : poles) {
      if (pole.region != element.region) continue;
      if (!prepared) evaluator->cell_quadrature();
      prepared = true;
      const double value = evaluator->cell_integral(pole.factor, true);
      const double size = evaluator->cell_integral(pole.magnitude, true);
      pole.positive += std::max(size + value, 0.0) / 2;
      pole.negative += std::max(size - value, 0.0) / 2;
    }
  }
  std::string told;
  for (const Pole& pole : poles) {
    // Rounding leaves a part of the other sign of about 1e-16 of the whole.
    if (std::min(pole.positive, pole.negative) <= 1e-9 * (pole.positive + pole.negative)) continue;
    const TextLoc& at = pole.factor->location;
    told += format_text(
        "The equations divide by an expression that takes both signs in region %d (line %d, "
        "column %d):\nthe solution passes a value at which they are infinite, and is no solution "
        "there.\n",
        pole.region, at.start_line, at.start_column);
  }
  return told;
}

void warn_of_crossed_poles(PDEData& problem) {
  std::string told = crossed_poles(problem);
  if (told.empty()) return;
  told.pop_back();
  problem.warn(told);
  problem.job.mark_failed();
}

}  // namespace quorvex::cgsolve
