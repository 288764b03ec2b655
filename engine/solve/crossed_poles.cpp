#include "engine/solve/crossed_poles.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "baselib/runtime/trace.h"
#include "engine/analysis/modifier.h"
#include "engine/analysis/problem_context.h"
#include "engine/expr/classifier.h"
#include "engine/expr/evaluator.h"
#include "engine/expr/tree_walks.h"

namespace quorvex::cgsolve {
namespace {

/// The integrals of the positive and negative parts of a value over a region's cells.
struct Signs {
  double positive = 0, negative = 0;

  /// Adds a cell's integrals of the value and of its magnitude.
  void add(double value, double size) {
    positive += std::max(size + value, 0.0) / 2;
    negative += std::max(size - value, 0.0) / 2;
  }
  bool both() const {
    // Rounding leaves a part of the other sign of about 1e-16 of the whole.
    return std::min(positive, negative) > 1e-9 * (positive + negative);
  }
};

struct Pole {
  const TreeNode* factor;
  Tree magnitude;  ///< abs(factor)
  /// The quotient, when the factor divides it to an odd power: a pole that the solution passes
  /// turns its sign there, unless the numerator turns too and the quotient stays finite, as
  /// sin(u)/u does. Null for an even power, which turns no sign.
  const TreeNode* quotient;
  Tree quotient_magnitude;
  int region;
  Signs factor_signs, quotient_signs;
};

/// Whether a power has an odd integer exponent.
bool odd_power(double exponent) {
  return std::isfinite(exponent) && exponent == std::round(exponent) &&
         std::fmod(std::abs(exponent), 2.0) == 1.0;
}

struct Factor {
  const TreeNode* node;
  bool odd;  ///< whether it divides to an odd power
};

/// Adds the factors of a divisor whose sign can change: a power of a factor with a positive
/// exponent, or its negative, is 0 where the factor is.
void add_factors(std::vector<Factor>& factors, const TreeNode* node, bool odd) {
  while (node && ((node->op == Op::intpower && node->index > 0) || node->op == Op::square ||
                  node->op == Op::negateop ||
                  (node->op == Op::powerop && trees::constant_exponent(*node) > 0))) {
    if (node->op == Op::intpower) odd = odd && node->index % 2 == 1;
    if (node->op == Op::square) odd = false;
    if (node->op == Op::powerop) odd = odd && odd_power(trees::constant_exponent(*node));
    node = node->leaf(1).get();
  }
  if (!node) return;
  if (node->op == Op::mulop) {
    add_factors(factors, node->leaf(1).get(), odd);
    add_factors(factors, node->leaf(2).get(), odd);
    return;
  }
  const auto same = [&](const Factor& f) { return f.node == node; };
  if (std::find_if(factors.begin(), factors.end(), same) == factors.end())
    factors.push_back({node, odd});
}

/// The divisor of a quotient, and whether it divides to an odd power.
std::pair<const TreeNode*, bool> divisor_of(const TreeNode& quotient) {
  switch (quotient.op) {
    case Op::divop: return {quotient.leaf(2).get(), true};
    case Op::intpower: return {quotient.leaf(1).get(), quotient.index % 2 != 0};
    case Op::powerop:
      return {quotient.leaf(1).get(), odd_power(trees::constant_exponent(quotient))};
    default: return {quotient.leaf(1).get(), true};
  }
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
    std::vector<const TreeNode*> quotients;
    for (int e : problem.active_eqs)
      Modifier::find_quotients(context, quotients, problem.formulas.equations[e].raw_equation);
    for (const TreeNode* quotient : quotients) {
      const auto [divisor, odd] = divisor_of(*quotient);
      std::vector<Factor> factors;
      add_factors(factors, divisor, odd);
      for (const Factor& factor : factors) {
        std::vector<int> variables;
        Modifier::find_variables(context, variables, factor.node);
        if (variables.empty() || !evaluable_alone(context, factor.node)) continue;
        // A quotient without a number of its own is judged by its factor alone.
        const TreeNode* turning =
            factor.odd && evaluable_alone(context, quotient) ? quotient : nullptr;
        poles.push_back(
            {factor.node, trees::new_unary(trees::copy_tree(factor.node), Op::abs), turning,
             turning ? trees::new_unary(trees::copy_tree(turning), Op::abs) : Tree{}, region});
      }
    }
  }
  return poles;
}

/// Adds the signs of each pole's factor, or of its quotient, over the cells of its region.
void integrate_signs(PDEData& problem, std::vector<Pole*>& poles, bool quotients) {
  if (poles.empty()) return;
  const CompMesh& mesh = problem.mesh;
  EvaluatorLease evaluator{source_of(problem), mesh, &problem.solution(), problem.current_time()};
  Element& element = evaluator->element;
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!mesh.cell_live(cell)) continue;
    mesh.load_cell(element, cell);
    bool prepared = false;
    for (Pole* pole : poles) {
      if (pole->region != element.region) continue;
      if (!prepared) evaluator->cell_quadrature();
      prepared = true;
      if (quotients)
        pole->quotient_signs.add(evaluator->cell_integral(pole->quotient, true),
                                 evaluator->cell_integral(pole->quotient_magnitude, true));
      else
        pole->factor_signs.add(evaluator->cell_integral(pole->factor, true),
                               evaluator->cell_integral(pole->magnitude, true));
    }
  }
}

}  // namespace

std::string crossed_poles(PDEData& problem) {
  TraceScope trace{"cgsolve::crossed_poles"};
  std::vector<Pole> poles = candidate_poles(problem);
  std::vector<Pole*> all, turned;
  for (Pole& pole : poles) all.push_back(&pole);
  integrate_signs(problem, all, false);
  // Factors that turn are rare: only their quotients take a second pass.
  for (Pole& pole : poles)
    if (pole.quotient && pole.factor_signs.both()) turned.push_back(&pole);
  integrate_signs(problem, turned, true);
  std::string told;
  for (const Pole& pole : poles) {
    if (!pole.factor_signs.both() || (pole.quotient && !pole.quotient_signs.both())) continue;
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
  if (!problem.job.trial_parameters.empty()) told += "\n" + problem.job.trial_parameters;
  problem.warn(told);
  // In a search only the trial's pass fails, as a solve that does not converge does.
  problem.job.mark_solve_failed();
}

}  // namespace quorvex::cgsolve
