#include "engine/analysis/segregation.h"

#include "engine/analysis/algebra.h"
#include "engine/expr/classifier.h"
#include "engine/expr/tree_walks.h"

namespace quorvex::Modifier {
namespace {

using namespace algebra;

struct Rule {
  bool (*marked)(const TreeNode&);
  bool enters_derivatives;
};

Split split(Tree node, const Rule& rule) {
  if (!node || !rule.marked(*node)) return {nullptr, std::move(node)};
  // Splits one operand of a node that is linear in it.
  const auto through = [&](int n) -> Split {
    Split parts = split(std::move(node->leaf(n)), rule);
    for (Tree* part : {&parts.with, &parts.without}) {
      if (!*part) continue;
      Tree outer = copy(node);
      outer->leaf(n) = std::move(*part);
      *part = std::move(outer);
    }
    return parts;
  };
  switch (node->op) {
    case Op::negateop: return through(1);
    case Op::addop:
    case Op::subop: {
      Split left = split(std::move(node->leaf(1)), rule);
      Split right = split(std::move(node->leaf(2)), rule);
      accumulate(left.with, std::move(right.with), node->op == Op::subop);
      accumulate(left.without, std::move(right.without), node->op == Op::subop);
      return left;
    }
    case Op::mulop:
      if (!rule.marked(*node->leaf(1))) return through(2);
      [[fallthrough]];
    case Op::divop:
      if (!rule.marked(*node->leaf(2))) return through(1);
      break;
    case Op::deriv:
      if (rule.enters_derivatives && !find_qualifier(*node, true)) return through(1);
      break;
    default: break;
  }
  return {std::move(node), nullptr};
}

}  // namespace

Split segregate_rhs(TreeContext& context, Tree tree) {
  Classifier::classify_rhs(context, tree);
  return split(std::move(tree),
               {[](const TreeNode& node) { return node.RHSClass >= RhsClass::Varex; }, false});
}

Split segregate_torder(TreeContext& context, Tree tree) {
  Classifier::classify_torder(context, tree);
  return split(std::move(tree), {[](const TreeNode& node) { return node.Torder > 0; }, true});
}

Split segregate_eigenvalue(Tree tree) {
  const auto holds_eigenvalue = [](const TreeNode& root) {
    return trees::find_node(root, [](const TreeNode& node) { return node.op == Op::lambda; }) !=
           nullptr;
  };
  return split(std::move(tree), {holds_eigenvalue, true});
}

}  // namespace quorvex::Modifier
