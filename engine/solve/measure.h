// The ranges of the variables, and the error of each cell, by which the mesh is adapted.
#pragma once

#include "engine/expr/evaluator.h"
#include "engine/problem/pde_data.h"

namespace quorvex::measure {

/// Values below this size are rounding noise: a field whose range and mean are both below it has
/// no range of its own, and takes the scale it had before (or 1) in place of its noise.
constexpr double kNoRange = 1e-14;

/// A steady field whose values fall below this share of the largest scale they gave in the run is
/// zero but for rounding, if it is also `kNegligibleShare` of the largest other field: it keeps
/// its largest scale, since no change is small against its noise.
constexpr double kRoundingShare = 1e-8;

/// A field this far below the largest of the others is negligible beside the solution. A field that
/// is not, however far it fell from its starting guess, is an answer and keeps its own measure.
constexpr double kNegligibleShare = 1e-6;

/// Sets each variable's `mean` and `scale` from its values at the vertices.
void get_range(PDEData& problem, const SolutionSet& solution);

/// Estimates the error of every cell for the variables of the listed equation sets, into the mesh's
/// `MEASURE` (with `accumulate`, on top of what it holds), and returns their norm. `weight`
/// multiplies the source: 1, or a mode's eigenvalue. Leaves those sets active.
double measure_ss(PDEData& problem, const SolutionSet& solution, bool accumulate,
                  const NVector& sets, double weight);

/// The largest `MEASURE` of a live cell.
double max_measure(const CompMesh& mesh);

/// Raises `MEASURE` where the mesh does not resolve a RESOLVE expression; returns the largest such
/// measure.
double resolve(PDEData& problem, Evaluator& evaluator);

/// Raises `MEASURE` where a FRONT passes; returns the RMS of those measures.
double map_fronts(PDEData& problem, Evaluator& evaluator);

}  // namespace quorvex::measure
