// Rewrites trees into smaller equivalent ones. Every function consumes its tree and returns the
// new root: `tree = treesimp::simplify(context, std::move(tree))`.
#pragma once

#include "engine/expr/expression_source.h"

namespace quorvex::treesimp {

/// Folds constants, drops neutral elements, cancels factors, and expands complex, vector and tensor
/// operators into components. A null tree and a `frozen` root come back unchanged. `changed` is set
/// when a rule fired, and never cleared. In region 0 parameter references stay, since a region may
/// yet redefine them.
Tree simplify(TreeContext& context, Tree tree, bool& changed);
Tree simplify(TreeContext& context, Tree tree);

/// Rewrites an operation on vectors into a `vector` node of components, where that is possible.
Tree vectorize(TreeContext& context, Tree tree);
/// The same for tensors.
Tree tensorize(TreeContext& context, Tree tree);

/// Forms a `vdot`, `vcross` or `vmul` of explicit vectors and tensors component by component.
Tree v_products(TreeContext& context, Tree node, bool& changed);
Tree v_products(TreeContext& context, Tree node);

}  // namespace quorvex::treesimp
