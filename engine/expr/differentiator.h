// Symbolic differentiation. Directions: 1, 2, 3 the coordinates, 4 time, -k variable k (whose
// derivative by itself is the basis function, as Jacobians need it).
#pragma once

#include "engine/expr/expression_source.h"

namespace quorvex::Differentiator {

/// The simplified derivative; consumes the tree. Parameters must have been substituted.
Tree differ(TreeContext& context, Tree tree, int direction);

/// Replaces every `deriv` node by the derivative that it stands for; consumes the tree.
Tree differ_tree(TreeContext& context, Tree tree);

/// The classified `vector` of the x, y and z derivatives of a scalar.
Tree gradient3(TreeContext& context, TreeRef scalar);

/// The classified `vector` (fxx, fxy, fyy) of a surface whose gradient vector is given.
Tree second_derivatives(TreeContext& context, TreeRef gradient);

}  // namespace quorvex::Differentiator
