// Steady problems: solve, measure the error, adapt the mesh, and again.
#pragma once

#include <string>
#include <string_view>

#include "engine/solve/solve_run.h"

namespace quorvex::cgsolve {

/// Why a run whose linear solver failed on its last system ends on that mesh: a finer mesh gives
/// the solver a larger system of the same kind, and would only repeat the failure.
inline constexpr std::string_view kLinearSolverFailed =
    "The linear solver failed on the last system, so the mesh was not refined further.\n"
    "SELECT DIRECT solves systems of up to DIRECTLIMIT unknowns without iterating.";

/// Why the run ended there, when the last system was solved directly or not: a direct solve that
/// fails leaves nothing for SELECT DIRECT to mend, since the system itself is singular.
std::string linear_failure_reason(bool solved_directly);
/// Why a steady nonlinear run whose Newton steps ran out without settling may have failed: past a
/// turning point of its parameters (a reaction too strong for its losses), a problem has no
/// steady solution, and the steps wander or grow without end.
inline constexpr std::string_view kNoSteadySolution =
    "The Newton iterations ran out without settling: the problem may have no steady solution "
    "for these parameters.\nTo follow a branch of solutions, step the parameter with STAGES from a "
    "value that converges, each stage starting from the last one's solution, or start from "
    "INITIAL VALUES nearer the solution.";
/// The same for iterations that grew until an exponential overflowed.
inline constexpr std::string_view kGrewWithoutBound =
    "The Newton iterations grew until EXP overflowed: the problem may have no steady solution "
    "for these parameters.\nTo follow a branch of solutions, step the parameter with STAGES from a "
    "value that converges, each stage starting from the last one's solution, or start from "
    "INITIAL VALUES nearer the solution.";

/// Solves the listed equation sets, refining until the error limits are met, then their FINALLY
/// set. A failure to converge on the last mesh is logged and marks the job; it does not throw.
void ss_shell(PDEData& problem, SolveHooks& hooks, const NVector& sets);

/// Refines where `MEASURE` exceeds XERRLIM. Returns the number of changes or, at the regrid limit,
/// of the cells that would have needed one.
int split_check(SolveRun& run);

/// Adds the FRONT and RESOLVE measures to those of `measure_ss`, and stores `max_error`,
/// `front_error` and `resolve_error`.
void measure_clauses(PDEData& problem);

/// Writes the GRID line to the run log, and forgets the failed sets that it names.
void log_linstep(SolveRun& run);

}  // namespace quorvex::cgsolve
