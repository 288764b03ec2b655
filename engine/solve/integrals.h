// The FIT records whose result is a number, or one number per cell. Each function works with the
// evaluator's solution set and time, moves the evaluator about, and stores into the record.
#pragma once

#include "engine/expr/evaluator.h"
#include "engine/problem/pde_data.h"

namespace quorvex::fit {

/// With a pool, the cells are shared among its threads; the result is the same without it.
void do_volint(PDEData& problem, FitRecord& record, Evaluator& evaluator,
               ServiceThreadVector* pool = nullptr);
/// Over edges in two dimensions and faces in three.
void do_surfint(PDEData& problem, FitRecord& record, Evaluator& evaluator);
/// The mean of each cell.
void do_lump(PDEData& problem, FitRecord& record, Evaluator& evaluator, ServiceThreadVector* pool);
/// Over the points of the basis functions.
void find_minmax(PDEData& problem, FitRecord& record, Evaluator& evaluator);
/// Widens a TIMEMIN or TIMEMAX by the present value.
void track_extreme(FitRecord& record, Evaluator& evaluator);
void evalat(PDEData& problem, FitRecord& record, Evaluator& evaluator);

/// Loads a cell and the points of its volume rule.
inline void enter_cell(const CompMesh& mesh, Evaluator& evaluator, int cell) {
  mesh.load_cell(evaluator.element, cell);
  evaluator.cell_quadrature();
}

}  // namespace quorvex::fit
