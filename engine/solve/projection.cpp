#include "engine/solve/projection.h"

#include "baselib/linalg/sparse_cg.h"
#include "baselib/runtime/date_time.h"
#include "baselib/runtime/trace.h"
#include "engine/analysis/problem_context.h"
#include "engine/assembly/assembly.h"
#include "engine/solve/integrals.h"

namespace quorvex::fit {
namespace {

/// Adds weight a b' to the block.
void add_outer(DMatrix& block, double weight, const BasisArray& a, const BasisArray& b) {
  for (int i = 1; i <= a.size(); ++i)
    for (int j = 1; j <= b.size(); ++j) block(i, j) += weight * a[i] * b[j];
}

}  // namespace

Projection::Projection(PDEData& problem, Evaluator& evaluator, const Options& options)
    : problem_(problem), options_(options) {
  loading::link_matrix(problem, matrix_, coefficient_of_row_, row_of_coefficient_,
                       options.selector);
  mass_matrix(evaluator);
  if (options.fixed)
    for (int coefficient : *options.fixed)
      matrix_.set_identity_row(row_of_coefficient_[coefficient]);
  for (int row = 1; row <= matrix_.rows; ++row)
    if (matrix_.get(row, row) == 0) matrix_.set_identity_row(row);
}

bool Projection::takes(int cell) const {
  const CompMesh& mesh = problem_.mesh;
  const int selector = options_.selector, region = mesh.CELLREG[cell];
  return mesh.cell_live(cell) &&
         (selector == 0 || selector == (selector > 0 ? region : -mesh.CELLMAT[cell])) &&
         (options_.variable == 0 || source_of(problem_).variable_exists(options_.variable, region));
}

void Projection::mass_matrix(Evaluator& evaluator) {
  TraceScope trace{"fit::mass_matrix"};
  const CompMesh& mesh = problem_.mesh;
  const Element& element = evaluator.element;
  const int n = mesh.basis->Ndof;
  DMatrix block(n, n);
  LVector rows(n);
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (!takes(cell)) continue;
    enter_cell(mesh, evaluator, cell);
    double diffusion = 0;
    if (options_.weights) {
      const double length =
          evaluator.cell_integral((*options_.weights)[element.region], true) / element.quad_measure;
      diffusion = 4 * length * length;
    }
    std::fill(block.begin(), block.end(), 0.0);
    for (Locator& point : evaluator.cell_points) {
      add_outer(block, point.weight, point.values, point.values);
      for (int d = 1; d <= mesh.dimension && diffusion != 0; ++d)
        add_outer(block, diffusion * point.weight, point.gradient(d), point.gradient(d));
    }
    for (int side = 1; side <= mesh.corners() && options_.boundary_term; ++side) {
      if (mesh.NABOR[cell][side] != 0) continue;
      evaluator.side_quadrature(side);
      for (Locator& point : evaluator.side_points[side])
        for (int d = 1; d <= mesh.dimension; ++d)
          add_outer(block, -diffusion * point.surface_vector[d], point.values, point.gradient(d));
    }
    for (int slot = 1; slot <= n; ++slot) rows[slot] = row_of_coefficient_[element.COF[slot]];
    matrix_.Load_Mapped_Block(rows, block);
  }
}

void Projection::fit(DVector& values, Evaluator& evaluator, const TreeVector& trees,
                     ServiceThreadVector* pool) const {
  TraceScope trace{"fit::fit"};
  const auto start = elapsed_ms(0);
  const CompMesh& mesh = problem_.mesh;
  const Element& element = evaluator.element;
  if (trees.size() != 1 && trees.size() != problem_.domain->regions.size())
    Parse_Error_node(trees.find(1), "Incomplete Regional Tree List");
  DVector b(matrix_.rows), x(matrix_.rows);
  for (int cell = 1; cell <= mesh.cells(); ++cell) {
    if (cell % 4096 == 0) problem_.tick();
    if (!takes(cell)) continue;
    enter_cell(mesh, evaluator, cell);
    const Tree& tree = trees[trees.size() == 1 ? 1 : element.region];
    for (Locator& point : evaluator.cell_points) {
      evaluator.current_point = &point;
      const double weighted = point.weight * evaluator.eval_in_context(tree);
      for (int slot = 1; slot <= element.NCOF; ++slot)
        b[row_of_coefficient_[element.COF[slot]]] += weighted * point.values[slot];
    }
    evaluator.current_point = &evaluator.element.locator;
  }
  if (options_.fixed)
    for (int k : *options_.fixed)
      b[row_of_coefficient_[k]] = evaluator.solution->values[options_.variable][k];
  if (timing_flag) problem_.job.debug_print("Timing: Fit RHS ms=%u\n", elapsed_ms(start));

  const Controls& controls = problem_.controls;
  SparseCG solver;
  solver.set_matrix(matrix_);
  solver.set_thread_pool(pool);
  const bool symmetric = !options_.fixed && !options_.boundary_term;
  if (symmetric) solver.set_symmetry(true);
  solver.set_method(symmetric ? SparseCGMethod::pcg : SparseCGMethod::orthomin,
                    static_cast<SparseCGStart>(controls.start_vector));
  solver.set_preconditioner(SparseCGPrecon::dinv);
  solver.set_limits({.tolerance = controls.errlim * controls.overshoot,
                     .max_iterations = controls.fit_iteration_limit,
                     .window = matrix_.rows});
  if (!solver.cg(x, b) && solver.result != SparseCGResult::aborted &&
      !(solver.r_norm <= controls.errlim * solver.r0_norm)) {
    problem_.log_report(trial_line("***** FIT Failed to Converge!\n", problem_.job));
    problem_.job.mark_solve_failed();
  }
  if (timing_flag)
    problem_.job.debug_print("Timing: Fit %d CG Iterations DOF=%d ms=%u\n", solver.iterations,
                             matrix_.rows, elapsed_ms(start));
  values.resize(mesh.coefficients());
  for (int row = 1; row <= matrix_.rows; ++row) values[coefficient_of_row_[row]] = x[row];
}

}  // namespace quorvex::fit
