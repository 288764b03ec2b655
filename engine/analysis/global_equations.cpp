// Equations of global variables, constraints and initial values.
#include "engine/analysis/algebra.h"
#include "engine/analysis/segregation.h"
#include "engine/analysis/steps.h"
#include "engine/expr/tree_walks.h"

namespace quorvex::analysis {
namespace {

using namespace algebra;

/// While it lives, an integral's derivative is an integral over the cell at hand.
class IntegralDerivatives {
 public:
  explicit IntegralDerivatives(Formulas& formulas) : mode_(formulas.differentiates_integrals) {
    mode_ = true;
  }
  ~IntegralDerivatives() { mode_ = false; }

 private:
  bool& mode_;
};

/// The rows that couple the equation to the coefficients of the fields, and its derivatives by the
/// global variables.
void differentiate(PDEData& problem, EquationRecord& equation) {
  const Tree& space = equation.space_galerkin_global;
  const Tree& time = equation.time_galerkin_global;
  const auto derive = [&](ProblemContext& context, TreeRef tree, int u) {
    Tree result = jacobian(context, tree, u);
    equation.nonlinear |= depends_on_variables(result);
    return result;
  };
  ProblemContext general{problem};
  for (int g = problem.nvars + 1; g <= problem.var_count(); ++g) {
    equation.global_space_jacobian.push(derive(general, space, g));
    equation.global_time_jacobian.push(derive(general, time, g));
  }

  // The rate of an integral has no Jacobian by the fields.
  NVector fields, all;
  for (int u = 1; u <= problem.var_count(); ++u) all.push(u);
  for (int u = 1; u <= problem.nvars; ++u) fields.push(u);
  equation.nonlinear |= has_hidden_dependence(general, space, all, false) ||
                        has_hidden_dependence(general, time, fields, true);

  const IntegralDerivatives mode{problem.formulas};
  equation.space_jacobian.resize(problem.domain->regions.size());
  for (TreeVector& row : equation.space_jacobian) row.resize(problem.var_count());
  for (int c : compartments(problem)) {
    ProblemContext context{problem, c};
    for (int u : fields) equation.space_jacobian[c][u] = derive(context, space, u);
  }
}

void build(PDEData& problem, EquationKind kind, const char* title) {
  bool first = true;
  for (EquationRecord& equation : problem.formulas.equations) {
    if (equation.kind != kind) continue;
    if (std::exchange(first, false)) heading(title);
    ProblemContext context{problem};
    Tree terms = resolve(context, equation.raw_equation, false);
    Modifier::find_fits(context, problem.formulas.main_fits, terms);
    if (problem.eigen_mode()) {
      // The eigenvalue terms join the mass side of the problem, as a field equation's do: the
      // matrix holds the rest alone.
      auto [eigen_terms, others] = Modifier::segregate_eigenvalue(std::move(terms));
      terms = std::move(others);
      if (eigen_terms) {
        trees::require_eigenvalue_factor(eigen_terms);
        trees::unit_eigenvalue(eigen_terms);
      }
      equation.eigen_galerkin_global = finish(context, std::move(eigen_terms));
    }
    auto [time, space] = Modifier::segregate_torder(context, std::move(terms));
    equation.time_dependent |= time != nullptr;
    equation.space_galerkin_global = finish(context, std::move(space));
    equation.time_galerkin_global = finish(context, std::move(time));
    differentiate(problem, equation);
    map_global_fits(problem, equation);
    share(problem, equation.space_jacobian);
    share(problem, equation.global_space_jacobian);
    share(problem, equation.global_time_jacobian);
  }
}

}  // namespace

void build_globals(PDEData& problem) {
  TraceScope trace{"analysis::build_globals"};
  build(problem, EquationKind::global, "GLOBAL VARIABLES");
}

void build_constraints(PDEData& problem) {
  TraceScope trace{"analysis::build_constraints"};
  build(problem, EquationKind::constraint, "CONSTRAINTS");
}

void build_init(PDEData& problem, const TreeVector& parsed, TreeVector2& analysed,
                FitNumbers& fits) {
  TraceScope trace{"analysis::build_init"};
  analysed = TreeVector2(problem.var_count());
  for (int u = 1; u <= problem.var_count(); ++u) {
    problem.formulas.parameters.mark_used(parsed.find(u));
    analysed[u].resize(problem.domain->regions.size());
    for (int c : compartments(problem)) {
      ProblemContext context{problem, problem.variables[u].is_global() ? 0 : c};
      analysed[u][c] = Modifier::value_tree(context, parsed.find(u));
      Modifier::find_fits(context, fits, analysed[u][c]);
    }
  }
  share(problem, analysed);
  fit::fit_closure(problem.formulas.fits, fits);
}

}  // namespace quorvex::analysis
