// Whole-tree rewrites and searches used by equation analysis. All work in place and keep the root.
#pragma once

#include <algorithm>
#include <functional>

#include "engine/expr/tree.h"

namespace quorvex::trees {

// The three time-derivative walks drop, in sums, the addends that do not report true when the other
// addend does, and return whether the root reports true.

/// Turns variables marked for time into `vardot` and `globaldot`, and a basis marked for time into
/// `dotwate` times the basis. Only the latter reports true.
bool convert_time_derivatives(MutableTreeRef tree);
/// Converts the variables in the same way; a basis that is not marked for time reports true.
bool convert_variable_time_derivatives(MutableTreeRef tree);
/// Removes the time marks of variables and bases, which report true.
bool strip_time_derivatives(MutableTreeRef tree);

/// Leaves the coefficient of the variable with these derivative directions in a sum of products.
/// Returns whether it occurs.
bool isolate_variable(MutableTreeRef tree, int variable, int first, int second);

/// Every basis leaf becomes 1, or 0 when it is a derivative.
void strip_basis(MutableTreeRef tree);
/// Refuses, at the place, an eigenvalue that stands other than as a factor of the terms that hold
/// it: under a power, in a function, multiplied by itself, as a divisor, or added to a term free
/// of it.
void require_eigenvalue_factor(TreeRef tree);
/// Every eigenvalue leaf becomes 1.
void unit_eigenvalue(MutableTreeRef tree);

/// The `deriv` factor of a chain of products and quotients; of two, the one over the variable.
/// Where the search ends without one, that node becomes the constant 0 and is returned.
TreeNode* find_derivative_factor(MutableTreeRef term, int variable);

/// The first node, parents before leaves, that satisfies the predicate; null when none does.
const TreeNode* find_node(TreeRef tree, const std::function<bool(const TreeNode&)>& predicate);

/// Whether the node is a leaf whose `index` is a variable number.
bool is_variable_leaf(const TreeNode& node);

/// The first variable leaf whose number is in the list (any range of integers).
template <class List>
const TreeNode* find_flagged_variable(TreeRef tree, const List& variables) {
  return find_node(tree, [&](const TreeNode& node) {
    return is_variable_leaf(node) &&
           std::find(variables.begin(), variables.end(), node.index) != variables.end();
  });
}

/// The exponent of a `powerop` when it is a number, written or negated; NaN otherwise.
double constant_exponent(const TreeNode& power);

/// The largest component count of any `vector` node; 0 when there is none.
int vector_dimension(TreeRef tree);

}  // namespace quorvex::trees
