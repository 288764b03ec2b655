// Computes the FIT records: projections, integrals, extremes and point values.
#pragma once

#include <span>

#include "engine/expr/evaluator.h"
#include "engine/problem/pde_data.h"

namespace quorvex::fit {

/// Lets the problem's evaluators compute the records that they find out of date. Repeats do
/// nothing.
void attach(PDEData& problem);

/// Computes the listed records that are not valid, after those that they depend on, for the
/// evaluator's solution set and time. The evaluator itself is left as it is. Job thread only; call
/// it before workers evaluate trees that use the records.
void validate_fits(PDEData& problem, std::span<const int> list, const Evaluator& state,
                   bool show_progress = false);
void validate_fits(PDEData& problem, const NVector& list, const Evaluator& state,
                   bool show_progress = false);

/// Advances every TIME_INTEGRAL from the previous time to the evaluator's by the trapezoidal rule.
/// Prime them at the start with the two times equal. Invalidate the solution's records first.
void time_integrals(PDEData& problem, const Evaluator& state, double previous_time);

/// Lets every TIMEMIN and TIMEMAX see the evaluator's state.
void sample_time_extremes(PDEData& problem, const Evaluator& state);

/// Marks the records that depend on the solution, or on time, as out of date.
inline void solution_changed(PDEData& problem) {
  invalidate_fits(problem.formulas.fits, RhsClass::Varex);
}

}  // namespace quorvex::fit
