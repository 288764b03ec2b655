// Integration by parts. With w the test function, a term G d(F) of second order becomes
// -d(w) F G - w F d(G) in the volume, and w F G n on the boundary, which NATURAL conditions supply.
#pragma once

#include <array>

#include "engine/expr/expression_source.h"

namespace quorvex::Modifier {

/// The integrands of a sum of terms, with their `deriv` nodes still in place. Null stands for zero.
struct WeakForm {
  int order = 0;              ///< the highest space order
  std::array<Tree, 3> parts;  ///< the terms of order 0, 1 and 2, as they were
  Tree volume;                ///< the terms that were not integrated by parts
  Tree integrated;            ///< those that were
  Tree remainder;             ///< -F d(G)
  std::array<Tree, 4> flux;   ///< [direction] F G
  /// [direction] the terms of order 1 and 2 whose outer derivative lies along it; where there is a
  /// choice, that of the equation's own variable.
  std::array<Tree, 4> first_order_along, second_order_along;
};

/// `firstparts` integrates the first-order terms by parts too. An order above 2 is a script error.
WeakForm galerkinize(TreeContext& context, Tree terms, int own_variable, bool firstparts);

}  // namespace quorvex::Modifier
