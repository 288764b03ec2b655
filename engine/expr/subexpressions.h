// Common subexpressions: a repeated subtree is computed once per point (`subdef`) and then read by
// number (`subref`). Sharing is the last thing done to a tree, and only its root may be evaluated
// afterwards, or the integrand of an integral node.
#pragma once

#include "engine/expr/tree.h"

namespace quorvex {

/// Hands out the numbers of the shared subtrees of all trees of one problem.
struct SubexpressionTable {
  int count = 0;
};

namespace trees {

/// Turns every later occurrence of a subtree into a reference to the first. A subtree is shared
/// only where its first occurrence is certain to have been computed at the same point.
void find_common_subexpressions(MutableTreeRef root);

/// Turns the targets of references into numbered definitions, and compiles the finished tree
/// for the cell loops.
void number_subexpressions(MutableTreeRef tree, SubexpressionTable& table);

/// Both steps.
inline void share_subexpressions(MutableTreeRef tree, SubexpressionTable& table) {
  find_common_subexpressions(tree);
  number_subexpressions(tree, table);
}

/// A deep copy with every shared subtree written out again, fit for further rewriting.
Tree copy_unshared(TreeRef tree);

}  // namespace trees
}  // namespace quorvex
