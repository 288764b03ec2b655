#include "engine/analysis/analyze.h"

#include "baselib/runtime/date_time.h"
#include "engine/analysis/steps.h"

namespace quorvex {
namespace {

using namespace analysis;

/// Forgets what an earlier stage's analysis made.
void reset(Formulas& formulas) {
  for (int number = 1; number <= formulas.parameters.count(); ++number)
    formulas.parameters[number].unlock();
  for (EquationRecord& equation : formulas.equations) static_cast<EquationForms&>(equation) = {};
  for (FitRecord& record : formulas.fits) {
    Tree expression = std::move(record.expression);
    static_cast<FitValues&>(record) = {};
    record.expression = std::move(expression);
    record.second_trees.release();
    record.fit_dependencies.clear();
    record.variable_dependencies.clear();
    record.always = false;
    record.value = record.op == Op::timemin ? 1e300 : record.op == Op::timemax ? -1e300 : 0;
  }
  for (FitNumbers* list : {&formulas.main_fits, &formulas.bc_fits, &formulas.initial_value_fits,
                           &formulas.initial_dt_fits})
    list->clear();
  formulas.subexpressions = {};
  formulas.symmetric_form = true;
  formulas.point_eq_count = 0;
  formulas.draws_random = false;
}

/// Whether an equation or a boundary condition uses RANDOM, in any compartment, also through
/// parameters, functions and FIT records.
bool draws_random(PDEData& problem) {
  const int regions = problem.domain->regions.size();
  for (int region = 1; region <= regions; ++region) {
    ProblemContext context{problem, region};
    for (const EquationRecord& equation : problem.formulas.equations)
      if (Modifier::find_op(context, equation.raw_equation, Op::randomf)) return true;
  }
  for (const BcRecord& record : *problem.domain->conditions)
    for (int k = 1; k <= record.regions.size(); ++k) {
      ProblemContext context{problem, record.regions[k]};
      if (Modifier::find_op(context, record.tree, Op::randomf)) return true;
    }
  return false;
}

void build_parameters(PDEData& problem) {
  Parameter& parameters = problem.formulas.parameters;
  parameters.param_dependencies();
  for (EquationRecord& equation : problem.formulas.equations) {
    parameters.trace_params(equation.raw_equation, equation.param_deps);
    parameters.mark_used(equation.raw_equation);
  }
  // A definition may differentiate an integral, which needs to know the integral's regions.
  select_fit_ranges(problem);
  lock_params(problem);
  if (listing_level() > 0) parameters.print_params(thread_context().out);
  parameters.summarize_expanded_params(thread_context().out);
  if (listing_level() > 1) parameters.print_expanded_params(thread_context().out);
}

void build_initial_values(PDEData& problem) {
  Formulas& f = problem.formulas;
  build_init(problem, f.initial_values, f.initial_value_trees, f.initial_value_fits);
  build_init(problem, f.initial_dt, f.initial_dt_trees, f.initial_dt_fits);
}

void timed(const char* what, void (*step)(PDEData&), PDEData& problem) {
  const auto start = elapsed_ms(0);
  step(problem);
  if (timing_flag)
    std::fprintf(thread_context().out, "Timing: %s %u ms\n", what, elapsed_ms(start));
}

void analyze(PDEData& problem) {
  Formulas& formulas = problem.formulas;
  if (listing_level() > 0) print_legend();
  reset(formulas);
  timed("Parameters", build_parameters, problem);
  timed("Analyze FITS and INTEGRALS", build_fits, problem);
  timed("Analyze EQUATIONS Total =", build_equations, problem);
  timed("Analyze GLOBALS", build_globals, problem);
  summarize_equations(problem);
  timed("Analyze BOUNDARY CONDITIONS", build_bcs, problem);
  summarize_bcs(problem);
  formulas.draws_random = draws_random(problem);
  timed("Analyze CONSTRAINTLS", build_constraints, problem);
  timed("Analyze INITIAL EQUATIONS", build_initial_values, problem);
  fit::fit_closure(formulas.fits, formulas.main_fits);
  fit::notints(formulas.fits, formulas.main_fits);
  tag_movable_points(problem);
  timed("Analyze PLOTS", build_plots, problem);
  cse_fits(problem);
  summarize_fits(problem);
  summarize_plots(problem);
  print_unused_parameters(problem);
}

}  // namespace

void analyze_eq(PDEData& problem) {
  TraceScope trace{"Formulas::analyze_eq"};
  const ListingNames names{source_of(problem)};
  timed("Total FORMULA processing", analyze, problem);
}

}  // namespace quorvex
