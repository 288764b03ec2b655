// Solves the active equation set on the mesh as it stands.
#pragma once

#include "engine/solve/solve_run.h"

namespace quorvex::cgsolve {

/// An equation set's number, and its place in the list being solved.
struct SetId {
  int number = 0, position = 0;
};

/// These two return whether they converged. `first_pass` starts with a looser tolerance.
bool do_linear(SolveRun& run, SetId set, bool first_pass);
bool do_nonlinear(SolveRun& run, SetId set);

/// The RMS over the variables of the RMS of their increments, each relative to its scale.
double convergence(const SolveRun& run, const DVector& increment);

/// Sets the current solution to `start` + `step` * `direction`, with each change bent so that it
/// stays near `clamp` times the size of its variable.
void apply_damped(SolveRun& run, const DVector& start, const DVector& direction, double step,
                  double clamp);

}  // namespace quorvex::cgsolve
