// Splits the terms of an equation by what they depend on. The two parts add up to the whole, and a
// part without terms is null.
#pragma once

#include "engine/expr/expression_source.h"

namespace quorvex::Modifier {

struct Split {
  Tree with, without;
};

/// By dependence on the variables. A function of a sum, or its derivative, is never split.
Split segregate_rhs(TreeContext& context, Tree tree);
/// By time derivatives, also inside space derivatives.
Split segregate_torder(TreeContext& context, Tree tree);
/// By the eigenvalue, also inside space derivatives.
Split segregate_eigenvalue(Tree tree);

}  // namespace quorvex::Modifier
