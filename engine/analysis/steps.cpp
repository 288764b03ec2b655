#include "engine/analysis/steps.h"

#include <algorithm>

#include "engine/analysis/algebra.h"
#include "engine/expr/tree_walks.h"

namespace quorvex::analysis {
namespace {

using namespace algebra;

void convert_rates(TreeNode& node) {
  for (Tree& leaf : node.leaves())
    if (leaf) convert_rates(*leaf);
  if (node.op == Op::deriv) return;
  while (const int position = find_qualifier(node, true)) {
    if (node.op == Op::vardot) Parse_Error_node(node, "Illegal Second Time Derivative");
    node.qualifiers = without_qualifier(node, position)->qualifiers;
    trees::set_op(node, node.op == Op::varble ? Op::vardot : Op::globaldot);
  }
  if (node.op == Op::globaldot && node.qualifier(1) == kTimeDirection)
    Parse_Error_node(node, "Illegal Second Time Derivative");
}

}  // namespace

Tree resolve(ProblemContext& context, TreeRef parsed, bool follow_mesh) {
  Tree tree = Modifier::copy_params(context, or_zero(copy(parsed)));
  Classifier::classify_value(context, tree);
  tree = Modifier::expand_vecops(context, treesimp::simplify(context, std::move(tree)));
  if (follow_mesh && context.problem.controls.moving)
    Modifier::motion_convert(context.problem, tree);
  Classifier::classify_value(context, tree);
  return treesimp::simplify(context, std::move(tree));
}

Tree take_derivatives(ProblemContext& context, Tree tree) {
  if (!tree) return trees::new_real(0);
  Classifier::classify_rhs(context, tree);
  return context.prepare(Differentiator::differ_tree(context, std::move(tree)));
}

Tree finish(ProblemContext& context, Tree tree) {
  tree = take_derivatives(context, std::move(tree));
  convert_rates(*tree);
  return tree;
}

void share(PDEData& problem, MutableTreeRef tree) {
  if (!tree) return;
  if (problem.controls.cse) trees::find_common_subexpressions(tree);
  trees::number_subexpressions(tree, problem.formulas.subexpressions);
}

void share(PDEData& problem, TreeVector& list) {
  for (const Tree& tree : list) share(problem, tree);
}

void share(PDEData& problem, TreeVector2& list) {
  for (TreeVector& row : list) share(problem, row);
}

Tree jacobian(ProblemContext& context, TreeRef tree, int variable) {
  if (is_zero(tree)) return trees::new_real(0);
  Tree result = Differentiator::differ(context, copy(tree), -variable);
  if (variable <= context.problem.nvars) {
    // An integral couples every coefficient to every other, which a cell's matrix cannot hold. The
    // term is left to the Newton iteration.
    const auto drop_integrals = [](const auto& self, const Tree& node) -> void {
      if (!node) return;
      if ((node->op == Op::volint || node->op == Op::surfint || node->op == Op::bdryint) &&
          node->qualifier(4) != 0)
        trees::set_real(node, 0);
      for (const Tree& leaf : node->leaves()) self(self, leaf);
    };
    drop_integrals(drop_integrals, result);
  }
  return context.prepare(std::move(result));
}

bool has_hidden_dependence(ProblemContext& context, TreeRef tree, const NVector& variables,
                           bool integrals_too) {
  if (!tree) return false;
  const auto uses_variable = [&](TreeRef part) {
    if (!part || part->op == Op::passive) return false;
    std::vector<int> used;
    Modifier::find_variables(context, used, part);
    return std::any_of(used.begin(), used.end(), [&](int v) { return variables.find(v) != 0; });
  };
  switch (tree->op) {
    case Op::passive: return false;
    case Op::ifthen:
      if (uses_variable(tree->leaf(3))) return true;
      break;
    case Op::ustepf:
    case Op::signop:
    case Op::round:
    case Op::arrayix:
    case Op::evalop: return uses_variable(tree->leaf(1));
    case Op::globalmin:
    case Op::globalmax:
    case Op::gminspot:
    case Op::gmaxspot: return uses_variable(tree);
    case Op::volint:
    case Op::surfint:
    case Op::bdryint:
    case Op::valop:
      if (integrals_too) return uses_variable(tree);
      for (const Tree& integrand : context.problem.formulas.fits[tree->index].region_trees)
        if (has_hidden_dependence(context, integrand, variables, true)) return true;
      return false;
    default: break;
  }
  return std::any_of(tree->leaves().begin(), tree->leaves().end(), [&](const Tree& leaf) {
    return has_hidden_dependence(context, leaf, variables, integrals_too);
  });
}

std::vector<int> compartments(const PDEData& problem, bool with_cells) {
  std::vector<int> list;
  for (int c = 1; c <= problem.domain->regions.size(); ++c) {
    const Region& region = problem.domain->regions[c];
    if (region.kind == RegionKind::includereg && !(with_cells && region.layervoid))
      list.push_back(c);
  }
  return list;
}

const NVector& solved_with(const PDEData& problem, const EquationRecord& equation) {
  return problem.solve_sets[equation.solve_set].DoVars;
}

}  // namespace quorvex::analysis
