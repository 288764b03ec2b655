#include "engine/expr/tree_walks.h"

#include <cmath>

namespace quorvex::trees {
namespace {

using enum Op;

/// Zeroes the addend that lacks what the other one has.
bool keep_addends(TreeNode& sum, bool left, bool right) {
  if (left != right)
    if (const Tree& lacking = sum.leaf(left ? 2 : 1)) set_real(lacking, 0);
  return left || right;
}

bool is_variable(const TreeNode& node) { return node.op == varble || node.op == globalvar; }

/// How a tree holds the eigenvalue: not at all, as a factor of every term, or otherwise.
enum class EigenvalueRole { none, factor, other };

/// The role of the eigenvalue in the tree; `culprit` takes the innermost node where it stops
/// being a factor.
EigenvalueRole eigenvalue_role(const TreeNode* node, const TreeNode*& culprit) {
  using enum EigenvalueRole;
  if (!node) return none;
  if (node->op == lambda) return factor;
  const auto of = [&](int n) { return eigenvalue_role(node->leaf(n).get(), culprit); };
  EigenvalueRole role = other;
  switch (node->op) {
    case negateop:
    case deriv:
    case integral: role = of(1); break;
    case addop:
    case subop: {
      const EigenvalueRole left = of(1), right = of(2);
      role = left == right ? left : other;
      break;
    }
    case mulop: {
      const EigenvalueRole left = of(1), right = of(2);
      role = left == none ? right : right == none ? left : other;
      break;
    }
    case divop: {
      const EigenvalueRole left = of(1);
      role = of(2) == none ? left : other;
      break;
    }
    case ifthen:
    case swageif:
    case rampif: {
      // Each branch is taken, or blended, as it stands: a branch of zero is lambda times zero.
      const auto zero = [&](int n) {
        return node->leaf(n)->is_constant() && node->leaf(n)->value == 0;
      };
      const EigenvalueRole then = of(1), otherwise = of(2);
      if (of(3) != none) break;
      if (then == otherwise)
        role = then;
      else if ((then == factor && zero(2)) || (otherwise == factor && zero(1)))
        role = factor;
      break;
    }
    default:
      role = find_node(node, [](const TreeNode& n) { return n.op == lambda; }) ? other : none;
  }
  if (role == other && !culprit) culprit = node;
  return role;
}

/// Removes a time direction from qualifier 1 or 2; false when there is none.
bool remove_time_mark(TreeNode& node) {
  if (node.qualifier(1) == kTimeDirection) {
    if (is_variable(node) && node.qualifier(2) == kTimeDirection)
      Parse_Error_node(node, "Illegal Second Time Derivative");
    node.qualifiers = {node.qualifier(2), node.qualifier(3), 0, node.qualifier(4)};
    return true;
  }
  if (node.qualifier(2) != kTimeDirection) return false;
  node.qualifiers = {node.qualifier(1), node.qualifier(3), 0, node.qualifier(4)};
  return true;
}

void mark_to_dot(TreeNode& node) {
  if (is_variable(node) && remove_time_mark(node))
    set_op(node, node.op == varble ? vardot : globaldot);
}

template <class LeafRule>
bool walk_terms(TreeNode* node, bool single_factor, const LeafRule& rule) {
  if (!node) return false;
  if (node->nleaf == 0) return rule(*node);
  const auto walk = [&](const Tree& leaf) { return walk_terms(leaf.get(), single_factor, rule); };
  if (node->op == addop || node->op == subop || node->op == mulop) {
    const bool left = walk(node->leaf(1));
    const bool right = walk(node->leaf(2));
    if (node->op != mulop) return keep_addends(*node, left, right);
    if (single_factor && left && right)
      Parse_Error_node(node, "Illegal Product of Time Derivatives");
    return left || right;
  }
  // Every leaf is visited: a mark left in the second branch of an IF could not be evaluated.
  bool found = false;
  for (const Tree& leaf : node->leaves()) found |= walk(leaf);
  return found;
}

template <class Visit>
void for_each_node(TreeNode* node, const Visit& visit) {
  if (!node) return;
  visit(*node);
  for (Tree& leaf : node->leaves()) for_each_node(leaf.get(), visit);
}

bool is_chain(const TreeNode& node) { return node.op == mulop || node.op == divop; }

}  // namespace

bool convert_time_derivatives(MutableTreeRef tree) {
  return walk_terms(tree, false, [](TreeNode& leaf) {
    mark_to_dot(leaf);
    if (leaf.op != febasis || !remove_time_mark(leaf)) return false;
    Tree basis = copy_node(leaf);
    set_op(leaf, mulop);
    leaf.qualifiers = {};
    leaf.leaf(1) = new_located_node(dotwate, leaf.location);
    leaf.leaf(2) = std::move(basis);
    return true;
  });
}

bool convert_variable_time_derivatives(MutableTreeRef tree) {
  return walk_terms(tree, false, [](TreeNode& leaf) {
    mark_to_dot(leaf);
    return leaf.op == febasis && leaf.qualifier(1) != kTimeDirection;
  });
}

bool strip_time_derivatives(MutableTreeRef tree) {
  return walk_terms(tree, true, [](TreeNode& leaf) {
    if (is_variable(leaf) || leaf.op == febasis) return remove_time_mark(leaf);
    if (leaf.op == vardot) set_op(leaf, varble);
    if (leaf.op == globaldot) set_op(leaf, globalvar);
    return false;
  });
}

bool isolate_variable(MutableTreeRef tree, int variable, int first, int second) {
  if (!tree) return false;
  const auto walk = [&](int n) { return isolate_variable(tree->leaf(n), variable, first, second); };
  switch (tree->op) {
    case negateop:
    case divop: return walk(1);
    case addop:
    case subop:
    case mulop: {
      const bool left = walk(1);
      const bool right = walk(2);
      return tree->op == mulop ? left || right : keep_addends(*tree, left, right);
    }
    case varble:
      if (tree->index != variable || tree->qualifier(1) != first || tree->qualifier(2) != second)
        return false;
      set_real(tree, 1);
      return true;
    default: return false;
  }
}

void strip_basis(MutableTreeRef tree) {
  for_each_node(tree, [](TreeNode& node) {
    if (node.op == febasis) set_real(node, node.qualifier(1) != 0 ? 0 : 1);
  });
}

void require_eigenvalue_factor(TreeRef tree) {
  const TreeNode* culprit = nullptr;
  if (eigenvalue_role(tree.get(), culprit) != EigenvalueRole::other) return;
  Parse_Error_node(culprit,
                   "LAMBDA must stand as a factor of the terms that hold it, as in lambda*u: the "
                   "modes solve\nK u = LAMBDA M u, which is linear in LAMBDA.",
                   "\nAn equation in lambda^2 is written with LAMBDA in its place, and each "
                   "eigenvalue found is then\nthe square of the one sought.");
}

void unit_eigenvalue(MutableTreeRef tree) {
  for_each_node(tree, [](TreeNode& node) {
    if (node.op == lambda) set_real(node, 1);
  });
}

TreeNode* find_derivative_factor(MutableTreeRef term, int variable) {
  TreeNode* node = term;
  while (is_chain(*node)) {
    TreeNode* left = node->leaf(1).get();
    TreeNode* right = node->leaf(2).get();
    if (node->op == mulop && left->op == deriv && right->op == deriv) {
      if (left->Xorder == 0) return right;
      if (right->Xorder == 0) return left;
      const TreeNode& operand = *right->leaf(1);
      return operand.op == varble && operand.index == variable ? right : left;
    }
    if (left->op == deriv) return left;
    if (right->op == deriv) return right;
    if (!is_chain(*left) && !is_chain(*right)) break;
    node = is_chain(*left) ? left : right;
  }
  set_real(node, 0);
  return node;
}

const TreeNode* find_node(TreeRef tree, const std::function<bool(const TreeNode&)>& predicate) {
  if (!tree || predicate(*tree)) return tree;
  for (const Tree& leaf : tree->leaves())
    if (const TreeNode* found = find_node(leaf, predicate)) return found;
  return nullptr;
}

bool is_variable_leaf(const TreeNode& node) {
  return is_variable(node) || node.op == vardot || node.op == globaldot || node.op == jump ||
         node.op == varrayref || node.op == spacerror;
}

double constant_exponent(const TreeNode& power) {
  const TreeNode* exponent = power.leaf(2).get();
  double sign = 1;
  if (exponent && exponent->op == negateop) {
    sign = -1;
    exponent = exponent->leaf(1).get();
  }
  if (exponent && (exponent->op == realval || exponent->op == realzero))
    return sign * exponent->value;
  return std::nan("");
}

int vector_dimension(TreeRef tree) {
  if (!tree) return 0;
  int dimension = tree->op == vector ? tree->nleaf : 0;
  for (const Tree& leaf : tree->leaves()) dimension = std::max(dimension, vector_dimension(leaf));
  return dimension;
}

}  // namespace quorvex::trees
