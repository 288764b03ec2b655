// The loop over cells, and the small steps, that the matrix and the residual share.
#pragma once

#include <span>
#include <type_traits>

#include "baselib/runtime/recovery.h"
#include "baselib/runtime/thread_context.h"
#include "engine/analysis/problem_context.h"
#include "engine/assembly/assembly.h"

namespace quorvex {

/// The tree in a slot; null where it is absent or the constant zero.
inline const TreeNode* nonzero_tree(const TreeVector& list, int slot) {
  const TreeNode* tree = list.find(slot);
  return tree && tree->op != Op::realzero ? tree : nullptr;
}

/// Runs `body`; when that fails, lists what was being evaluated under the name of the stage.
template <class Body>
void in_stage(const char* stage, const Evaluator& evaluator, const Body& body) {
  try {
    body();
  } catch (const RTException& error) {
    std::FILE* file = thread_context().out;
    if (evaluator.current_node)
      trees::dump_tree(evaluator.current_node, file,
                       format_text("%s: %s\nEVALUATING", stage, error.what()));
    if (evaluator.context_tree) trees::dump_tree(evaluator.context_tree, file, "IN CONTEXT");
    throw;
  }
}

/// Gives the cell points the equation's upwinded test functions, if it has any in this cell.
inline void set_upwinding(Evaluator& evaluator, const EquationRecord& equation) {
  const int region = evaluator.element.region;
  if (const TreeNode* velocity = equation.upwind_velocity.find(region))
    evaluator.upwind_weights(equation.upwind_diffusivity.find(region), velocity,
                             equation.time_dependent, equation.sign);
}

/// Whether constraint k involves a variable that is being solved for. If not, nothing could meet
/// it, and it is left to the set that can.
inline bool constrains_active_set(const PDEData& problem, int k) {
  const EquationRecord& constraint = problem.formulas.equations[problem.constraint_eqs[k]];
  for (int variable : problem.active_vars) {
    if (nonzero_tree(constraint.global_space_jacobian, variable - problem.nvars)) return true;
    for (int region = 1; region <= constraint.space_jacobian.size(); ++region)
      if (nonzero_tree(constraint.space_jacobian, region, variable)) return true;
  }
  return false;
}

/// Calls `visit(variable, coefficient, row)` for each unknown of the mesh motion that is rigid.
template <class Visit>
void for_each_rigid(const Assembly& assembly, const Visit& visit) {
  for (int variable = 1; variable <= assembly.problem.nvars; ++variable) {
    if (assembly.problem.variables[variable].mesh_coordinate == 0) continue;
    for (int coefficient : assembly.tables.rigid_coefs)
      if (const int row = assembly.master.unknown_map[variable][coefficient])
        visit(variable, coefficient, row);
  }
}

struct CellLoop {
  const char* title;     ///< of the progress gauge
  const char* job_name;  ///< on the pool
  const char* stage;     ///< in error listings
  int numbers_per_cell;  ///< about how many a cell produces
  int fault_rate = 0;    ///< of the fatal signals that test the recovery
};

/// Evaluates the live cells on the job's pool, a round of batches at a time.
///
/// `visit(evaluator, batch)` gets each cell loaded, with its rule points set up; the batch is its
/// alone. A `visit(evaluator, batch, worker)` also learns which worker, 1 to `worker_count`, runs
/// it. `commit(batches)` runs on the calling thread after each round. Batches are fixed runs of
/// cells and are committed in order, so no sum depends on the number of workers. Equations that
/// draw random numbers are evaluated on the calling thread alone, cell after cell, so that a seed
/// fixes what each cell draws.
template <class Batch, class Visit, class Commit>
void for_each_cell(PDEData& problem, const SolutionSet& set, double time, const CellLoop& loop,
                   const Visit& visit, const Commit& commit) {
  constexpr int kBatchCells = 32;
  constexpr int kNumbersPerWorker = 1 << 16;  // a round's results stay in the workers' caches
  constexpr int kMostBatchesPerWorker = 32;
  const CompMesh& mesh = problem.mesh;
  const ExpressionSource& source = source_of(problem);
  ServiceThreadVector* pool = problem.formulas.draws_random ? nullptr : problem.job.pool;
  const int workers = worker_count(pool);
  const int batch_count = (mesh.cells() + kBatchCells - 1) / kBatchCells;
  const int per_round =
      workers * std::clamp(kNumbersPerWorker / kBatchCells / std::max(loop.numbers_per_cell, 1), 1,
                           kMostBatchesPerWorker);
  std::vector<Batch> batches(std::min(per_round, batch_count));

  problem.job.view.start_progress(loop.title, mesh.cells());
  for (int done = 0; done < batch_count; done += per_round) {
    const int count = std::min(per_round, batch_count - done);
    const auto work = [&](int, int, int worker) {
      if (done == 0 && loop.fault_rate % 16 == worker) platform::random_fault(loop.fault_rate);
      if (worker > count) return;
      EvaluatorLease evaluator{source, mesh, &set, time};
      in_stage(loop.stage, *evaluator, [&] {
        for (int b = worker - 1; b < count; b += workers) {
          batches[b].clear();
          const int first = (done + b) * kBatchCells + 1;
          for (int cell = first; cell < first + kBatchCells && cell <= mesh.cells(); ++cell) {
            if (!mesh.cell_live(cell)) continue;
            // The solution's coefficients are gathered when a term first asks for them.
            mesh.load_cell(evaluator->element, cell);
            evaluator->cell_quadrature();
            if constexpr (std::is_invocable_v<const Visit&, Evaluator&, Batch&, int>)
              visit(*evaluator, batches[b], worker);
            else
              visit(*evaluator, batches[b]);
          }
        }
      });
    };
    parallel_for(pool, workers, loop.job_name, work, count > 1);
    commit(std::span<const Batch>{batches.data(), static_cast<std::size_t>(count)});
    problem.job.view.update_progress(std::min((done + count) * kBatchCells, mesh.cells()));
    problem.tick();
  }
}

}  // namespace quorvex
