// The one-line way from a problem to the tools that work on its trees:
//
//   ProblemContext context{problem, region};
//   tree = treesimp::simplify(context, std::move(tree));  // also Classifier::, Modifier::, ...
//   EvaluatorLease evaluator{source_of(problem)};
#pragma once

#include <optional>

#include "engine/expr/classifier.h"
#include "engine/expr/differentiator.h"
#include "engine/expr/expression_source.h"
#include "engine/expr/simplifier.h"
#include "engine/problem/pde_data.h"

namespace quorvex {

/// What the problem's trees refer to. It reads the problem as it stands and lives as long. The
/// first call makes it, and must come from the job thread.
const ExpressionSource& source_of(PDEData& problem);

/// `region` is a compartment once the domain is built; 0 selects the general definitions.
struct ProblemContext : TreeContext {
  explicit ProblemContext(PDEData& problem, int region = 0)
      : TreeContext(source_of(problem), region), problem(problem) {}

  /// Simplifies, then sets the right-hand-side and value classes. Consumes the tree.
  Tree prepare(Tree tree);

  /// The value of a scalar that needs no location, by the definitions of the context's region.
  double evaluate(TreeRef tree);

  /// The value, if the tree is constant during the run; its parameters then count as used.
  std::optional<double> if_constant(TreeRef tree);

  PDEData& problem;
};

}  // namespace quorvex
