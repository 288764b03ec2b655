// The walk over the tabulated conditions that the matrix and the residual share, so that the one
// stays the derivative of the other.
#pragma once

#include "engine/assembly/assembly.h"

namespace quorvex {

/// One condition in the cell that the evaluator holds. It adds `factor` times its residual tree to
/// the weak form.
struct BoundaryTerm {
  const BcRecord& bc;
  int column;  ///< of the record's tree lists
  double factor;
};

/// A condition that is integrated against the test functions over a side or a leg.
struct FluxTerm : BoundaryTerm {
  IndexList rows;
  int side = 0, leg = 0;
  /// Of a contact: for each basis function the coefficient that faces it, or 0.
  const IndexList* images = nullptr;
};

class BoundaryTerms {
 public:
  virtual ~BoundaryTerms() = default;
  virtual void flux(Evaluator& evaluator, const FluxTerm& term) = 0;
  /// A condition that holds, or a load that acts, at the element's locator.
  virtual void point(Evaluator& evaluator, const BoundaryTerm& term, int row) = 0;
};

/// Hands over the conditions of the active variables. `pass` ends the stage names of error
/// listings.
void walk_conditions(const Assembly& assembly, const SolutionSet& set, double time,
                     const char* pass, BoundaryTerms& terms);

/// The integrand of a boundary integral, for use at a point; any other tree as it is.
inline const TreeNode* unwrapped(const TreeNode* tree) {
  return tree && tree->op == Op::bintegral ? tree->leaf(1).get() : tree;
}

}  // namespace quorvex
