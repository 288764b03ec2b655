// Everything that the parser files for the equation analysis, and what the analysis makes of it.
#pragma once

#include <memory>
#include <vector>

#include "engine/expr/expression_source.h"
#include "engine/expr/subexpressions.h"
#include "engine/problem/equations.h"
#include "engine/problem/fits.h"
#include "engine/problem/parameters.h"

namespace quorvex {

/// Computes FIT records when an evaluator meets one that is out of date. engine/solve supplies it.
class FitServices {
 public:
  virtual ~FitServices() = default;
  virtual void validate_fit(int number, Evaluator& evaluator) = 0;
  virtual double find_bpos(int number, const DPoint3& point) = 0;
};

struct Formulas {
  // Filled by the parser.
  Parameter parameters;
  EquationVector equations;
  FitList fits;
  TreeVector initial_values;  ///< [variable]; null where none is given
  TreeVector initial_dt;      ///< [variable]
  Tree initial_lambda;        ///< the guess of the eigenvalues
  FitNumbers resolve_list;    ///< RESOLVE clauses
  FitNumbers front_list;      ///< FRONT clauses
  FitNumbers time_integrals;
  FitNumbers jacobian_fits;
  std::vector<std::shared_ptr<TransferValues>> transfers;  ///< an `xferval` of index n at n - 1

  // Filled by the analysis. Each list of FIT records includes all that its members depend on.
  TreeVector2 initial_value_trees;  ///< [variable][compartment]
  TreeVector2 initial_dt_trees;     ///< [variable][compartment]
  FitNumbers main_fits;             ///< used by equations, constraints and boundary conditions
  FitNumbers bc_fits;
  FitNumbers initial_value_fits;
  FitNumbers initial_dt_fits;
  SubexpressionTable subexpressions;
  bool symmetric_form = true;  ///< no equation has first-order or mesh-advection terms
  int point_eq_count = 0;      ///< equations that are `pointwise`
  /// Some equation or boundary condition draws the job's random numbers. Work per cell then runs
  /// in the cell order of one thread, since threads would take the draws in the order they run.
  bool draws_random = false;

  /// What trees refer to; made by `source_of` in engine/analysis/problem_context.h.
  std::unique_ptr<ExpressionSource> source;
  std::unique_ptr<FitServices> fit_services;
  bool differentiates_integrals = false;  ///< see `ExpressionSource`

  /// The caller marks the variable's `has_initial_derivative`.
  void set_initial(int variable, Tree tree, bool time_derivative) {
    (time_derivative ? initial_dt : initial_values).reach(variable) = std::move(tree);
  }
  /// Marks every equation of the variable.
  void set_nonlinear(int variable) {
    for (EquationRecord& equation : equations) equation.nonlinear |= equation.variable == variable;
  }
};

}  // namespace quorvex
