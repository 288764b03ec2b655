// Builds trees from trees. A null tree stands for zero, as an operand and as a result.
#pragma once

#include <utility>

#include "engine/expr/tree.h"

namespace quorvex::algebra {

inline Tree copy(TreeRef tree) { return trees::copy_tree(tree); }

inline bool is_zero(TreeRef tree) {
  return !tree || tree->op == Op::realzero || tree->op == Op::nullvector;
}
inline Tree or_zero(Tree tree) { return tree ? std::move(tree) : trees::new_real(0); }

inline Tree negation(Tree a) {
  return is_zero(a) ? nullptr : trees::new_unary(std::move(a), Op::negateop);
}
inline Tree sum(Tree a, Tree b) {
  if (is_zero(b)) return a;
  return is_zero(a) ? std::move(b) : trees::new_binary(Op::addop, std::move(a), std::move(b));
}
inline Tree difference(Tree a, Tree b) {
  if (is_zero(b)) return a;
  if (is_zero(a)) return negation(std::move(b));
  return trees::new_binary(Op::subop, std::move(a), std::move(b));
}
inline Tree product(Tree a, Tree b) {
  if (is_zero(a) || is_zero(b)) return nullptr;
  return trees::new_binary(Op::mulop, std::move(a), std::move(b));
}
inline Tree quotient(Tree a, Tree b) {
  return is_zero(a) ? nullptr : trees::new_binary(Op::divop, std::move(a), std::move(b));
}

/// Adds the term to the total, or subtracts it.
inline void accumulate(Tree& total, Tree term, bool negative = false) {
  total = (negative ? difference : sum)(std::move(total), std::move(term));
}

/// A `deriv` node along a coordinate or time.
inline Tree derivative(Tree a, int direction) {
  if (is_zero(a)) return nullptr;
  Tree node = trees::new_unary(std::move(a), Op::deriv);
  node->qualifier(1) = direction;
  return node;
}

/// A `vector`, `tensor` or `complexval` of the first `count` values of make(1), make(2), make(3).
template <class Make>
Tree tuple_of(Op op, int count, const TextLoc& where, Make make) {
  Tree node = new_located_node(op, where);
  node->valueclass = op == Op::tensor   ? ValueClass::Tensor
                     : op == Op::vector ? ValueClass::Vector
                                        : ValueClass::Complex;
  node->nleaf = count;
  for (int i = 1; i <= count; ++i) {
    node->leaf(i) = make(i);
    if (!node->leaf(i))
      node->leaf(i) = op == Op::tensor ? trees::new_node(Op::nullvector) : trees::new_real(0);
  }
  return node;
}

/// A copy of component i of a vector, or of row i of a tensor; null where there is none.
inline Tree component(TreeRef tuple, int i) {
  return tuple && i <= tuple->nleaf ? copy(tuple->leaf(i)) : nullptr;
}

/// Whether the node's qualifiers are derivatives of its operand or of a variable.
inline bool carries_directions(const TreeNode& node) {
  return node.op == Op::deriv || node.op == Op::varble || node.op == Op::vardot ||
         node.op == Op::globalvar;
}

/// The position of the node's first time qualifier, or of its first space qualifier; 0 for none.
inline int find_qualifier(const TreeNode& node, bool time) {
  if (!carries_directions(node)) return 0;
  for (int n = 1; n <= 3; ++n)
    if (node.qualifier(n) != 0 && (node.qualifier(n) == kTimeDirection) == time) return n;
  return 0;
}

/// A copy of a `deriv` node or a variable without the derivative in that qualifier.
inline Tree without_qualifier(const TreeNode& node, int position) {
  Tree rest = copy(node);
  for (int n = position; n <= 3; ++n) rest->qualifier(n) = n < 3 ? rest->qualifier(n + 1) : 0;
  if (rest->op == Op::deriv && rest->qualifier(1) == 0) return std::move(rest->leaf(1));
  return rest;
}

}  // namespace quorvex::algebra
