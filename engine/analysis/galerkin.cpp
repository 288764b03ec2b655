#include "engine/analysis/galerkin.h"

#include <algorithm>
#include <vector>

#include "engine/analysis/algebra.h"
#include "engine/expr/classifier.h"

namespace quorvex::Modifier {
namespace {

using namespace algebra;

/// A signed product of factors over a product of factors, all borrowed from one tree.
struct Term {
  bool negative = false;
  std::vector<const TreeNode*> numerator, denominator;

  void multiply(const TreeNode& factor, bool inverted) {
    switch (factor.op) {
      case Op::negateop: negative = !negative; return multiply(*factor.leaf(1), inverted);
      case Op::recipop: return multiply(*factor.leaf(1), !inverted);
      case Op::mulop:
      case Op::divop:
        multiply(*factor.leaf(1), inverted);
        return multiply(*factor.leaf(2), inverted != (factor.op == Op::divop));
      default: break;
    }
    // Cancelling removes the metric's J / J, which would be singular on an axis.
    if (factor.op == Op::square && factor.Xorder == 0 && factor.leaf(1)->nleaf == 0) {
      multiply(*factor.leaf(1), inverted);
      return multiply(*factor.leaf(1), inverted);
    }
    auto& opposite = inverted ? numerator : denominator;
    const auto same = std::find_if(opposite.begin(), opposite.end(), [&](const TreeNode* other) {
      return trees::equal_trees(other, factor);
    });
    if (same != opposite.end())
      opposite.erase(same);
    else
      (inverted ? denominator : numerator).push_back(&factor);
  }

  int order() const {
    int highest = 0;
    for (const auto* list : {&numerator, &denominator})
      for (const TreeNode* factor : *list) highest = std::max<int>(highest, factor->Xorder);
    return highest;
  }

  /// Whether the factor is the only one with derivatives of the variables.
  bool is_sole_derivative(const TreeNode* factor) const {
    const auto has_order = [](const TreeNode* other) { return other->Xorder > 0; };
    return factor && std::count_if(numerator.begin(), numerator.end(), has_order) == 1 &&
           std::none_of(denominator.begin(), denominator.end(), has_order);
  }

  /// The factor that is a space derivative of the term's order; null when there is none.
  const TreeNode* derivative_factor(int own_variable) const {
    const TreeNode* found = nullptr;
    for (const TreeNode* factor : numerator) {
      if (factor->Xorder != order() || !find_qualifier(*factor, false)) continue;
      const TreeNode& operand = factor->op == Op::deriv ? *factor->leaf(1) : *factor;
      if (operand.op == Op::varble && operand.index == own_variable) return factor;
      if (!found) found = factor;
    }
    return found;
  }

  /// The product, without its sign and without one factor.
  Tree tree(const TreeNode* omitted = nullptr) const {
    const auto product_of = [&](const std::vector<const TreeNode*>& factors) {
      Tree result;
      for (const TreeNode* factor : factors)
        if (factor != omitted)
          result =
              result ? trees::new_binary(Op::mulop, std::move(result), copy(factor)) : copy(factor);
      return result ? std::move(result) : trees::new_real(1);
    };
    if (denominator.empty()) return product_of(numerator);
    return quotient(product_of(numerator), product_of(denominator));
  }
};

/// Multiplies out the sums that hold derivatives of the variables, and only those.
std::vector<Term> pullup(const TreeNode& node, std::vector<Term> terms) {
  const auto negated = [](std::vector<Term> list) {
    for (Term& term : list) term.negative = !term.negative;
    return list;
  };
  if (node.Xorder > 0) {
    switch (node.op) {
      case Op::negateop: return pullup(*node.leaf(1), negated(std::move(terms)));
      case Op::addop:
      case Op::subop: {
        std::vector<Term> result = pullup(*node.leaf(1), terms);
        if (node.op == Op::subop) terms = negated(std::move(terms));
        for (Term& term : pullup(*node.leaf(2), std::move(terms)))
          result.push_back(std::move(term));
        return result;
      }
      case Op::mulop: return pullup(*node.leaf(2), pullup(*node.leaf(1), std::move(terms)));
      case Op::divop:
        terms = pullup(*node.leaf(1), std::move(terms));
        for (Term& term : terms) term.multiply(*node.leaf(2), true);
        return terms;
      default: break;
    }
  }
  for (Term& term : terms) term.multiply(node, false);
  return terms;
}

/// The time derivative of a classified tree, taken inside its space derivatives.
Tree rate_inside(const TreeNode& node) {
  const auto leaf = [&](int n) { return copy(node.leaf(n)); };
  const auto rate = [&](int n) { return rate_inside(*node.leaf(n)); };
  if (node.is_constant()) return nullptr;
  if (node.Xorder > 0) {
    switch (node.op) {
      case Op::negateop: return negation(rate(1));
      case Op::addop: return sum(rate(1), rate(2));
      case Op::subop: return difference(rate(1), rate(2));
      case Op::mulop: return sum(product(rate(1), leaf(2)), product(leaf(1), rate(2)));
      case Op::divop:
        return difference(quotient(rate(1), leaf(2)),
                          quotient(product(copy(node), rate(2)), leaf(2)));
      default:
        if (const int n = find_qualifier(node, false))
          return derivative(derivative(without_qualifier(node, n), kTimeDirection),
                            node.qualifier(n));
    }
  }
  return derivative(copy(node), kTimeDirection);
}

void sink_time_derivatives(Tree& tree) {
  if (!tree || tree->Xorder == 0) return;
  if (tree->op == Op::deriv && !find_qualifier(*tree, false) && tree->qualifier(2) == 0) {
    tree = or_zero(rate_inside(*tree->leaf(1)));
  } else if (tree->op != Op::deriv) {
    for (Tree& leaf : tree->leaves()) sink_time_derivatives(leaf);
  }
}

int classify_order(TreeContext& context, const Tree& tree) {
  Classifier::classify_rhs(context, tree);
  return Classifier::classify_xorder(context, tree);
}

void by_parts(WeakForm& form, const Term& term, const TreeNode& factor) {
  const int position = find_qualifier(factor, false), direction = factor.qualifier(position);
  const Tree inner = without_qualifier(factor, position), outer = term.tree(&factor);
  accumulate(form.integrated, term.tree(), term.negative);
  accumulate(form.flux[direction], product(copy(inner), copy(outer)), term.negative);
  accumulate(form.remainder, product(copy(inner), derivative(copy(outer), direction)),
             !term.negative);
}

}  // namespace

WeakForm galerkinize(TreeContext& context, Tree terms, int own_variable, bool firstparts) {
  WeakForm form;
  if (is_zero(terms)) return form;
  form.order = classify_order(context, terms);
  if (form.order > 2)
    Parse_Error_node(terms, form.order == 3 ? "Quorvex cannot model third order equations"
                                            : "Equation analysis failed");
  sink_time_derivatives(terms);
  classify_order(context, terms);

  for (const Term& term : pullup(*terms, {Term{}})) {
    const int order = term.order();
    accumulate(form.parts[order], term.tree(), term.negative);
    const TreeNode* factor = order > 0 ? term.derivative_factor(own_variable) : nullptr;
    if (factor) {
      auto& along = order == 1 ? form.first_order_along : form.second_order_along;
      accumulate(along[factor->qualifier(find_qualifier(*factor, false))], term.tree(),
                 term.negative);
    }
    if ((order == 2 || firstparts) && term.is_sole_derivative(factor))
      by_parts(form, term, *factor);
    else
      accumulate(form.volume, term.tree(), term.negative);
  }
  return form;
}

}  // namespace quorvex::Modifier
