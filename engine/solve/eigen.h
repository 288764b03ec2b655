// Eigenvalue problems K x = lambda M x by subspace iteration: K is the matrix of the equations, M
// the part that the eigenvalue multiplies. On each mesh: inverse iteration on the subspace,
// projection, the reduced problem and expansion, until the eigenvalues settle; then the error of
// the modes, and regridding.
#pragma once

#include <string_view>

#include "engine/solve/solve_run.h"

namespace quorvex::eigensol {

/// The warning of a run whose modes have eigenvalues on both sides of 0: the iteration finds the
/// modes nearest 0, which are then not the lowest.
inline constexpr std::string_view kModesOfBothSigns =
    "The modes found have eigenvalues of both signs: they are the modes nearest 0, ordered by\n"
    "magnitude, and lower ones may lie below the negative ones. To find the lowest modes, shift\n"
    "the eigenvalue below them: with (lambda - s)*u for lambda*u, each eigenvalue E is found as\n"
    "lambda = E + s, and the modes come lowest first when s exceeds the magnitude of the lowest.";

/// Leaves the eigenvalues in `eigenvalues`, by rising magnitude, and the modes in `eigen_sets`.
void do_eigen(PDEData& problem, SolveHooks& hooks);

/// Solves A q = lambda B q for the columns of `q`, ordered by rising |lambda|. With `qz`, by the
/// QZ method for any pair; otherwise B is taken as symmetric and definite. Returns how many of the
/// first `leading` places hold a pair that defines no eigenvalue (0 there), which a QZ solve
/// gives where A and B share a null vector. `lambda` holds real parts; `imaginary`, when given,
/// receives the imaginary parts in the same order (zero but for a QZ solve of an unsymmetric pair).
int reduced_eigen(DVector& lambda, DMatrix& q, const DMatrix& a, const DMatrix& b, bool qz,
                  int leading = 0, DVector* imaginary = nullptr);

}  // namespace quorvex::eigensol
