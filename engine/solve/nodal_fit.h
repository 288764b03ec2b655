// Turns values at points into coefficients, cell by cell.
#pragma once

#include <functional>

#include "engine/expr/evaluator.h"
#include "engine/mesh/comp_mesh.h"

namespace quorvex {

struct NodalFitOptions {
  int order = 3;                             ///< the coefficients of higher order stay zero
  std::function<bool(int)> takes_cell = {};  ///< unset: all live cells
};

/// Interpolates value(slot) in each cell and averages the coefficients that cells share. The
/// evaluator stands at the point of that basis function when `value` is called.
DVector nodal_fit(const CompMesh& mesh, Evaluator& evaluator, const NodalFitOptions& options,
                  const std::function<double(int)>& value);

}  // namespace quorvex
