// The right-hand side: the source minus the weak form, with the conditions.

#include <algorithm>
#include <cmath>
#include <optional>

#include "baselib/runtime/trace.h"
#include "engine/assembly/boundary_walk.h"
#include "engine/assembly/cell_loop.h"

namespace quorvex {
namespace {

void cell_residual(const Assembly& assembly, Evaluator& evaluator, VectorLoads& loads) {
  const PDEData& problem = assembly.problem;
  const Element& element = evaluator.element;
  for (int i = 1; i <= problem.active_vars.size(); ++i) {
    const int variable = problem.active_vars[i];
    if (variable > problem.nvars || !exists_in(problem, variable, element.region)) continue;
    const EquationRecord& equation = problem.formulas.equations[problem.active_eqs[i]];
    // The source is weighted like the matrix in an eigenvalue run too.
    set_upwinding(evaluator, equation);
    BasisArray total(element.NCOF), part;
    const auto add = [&](const TreeVector& forms, double sign) {
      const TreeNode* tree = nonzero_tree(forms, element.region);
      if (!tree) return;
      evaluator.integrate_basis_array(part, tree);
      for (int k = 1; k <= element.NCOF; ++k) total[k] += sign * part[k];
    };
    add(equation.source, 1);
    if (assembly.assemble_space_galerkin) add(equation.galerkin, -1);
    if (assembly.assemble_time_galerkin && equation.time_dependent) add(equation.time_galerkin, -1);
    loads.add(assembly.master.free_indices(variable, element.COF), total);
  }
}

void global_residual(const Assembly& assembly, Evaluator& evaluator, VectorLoads& loads) {
  const PDEData& problem = assembly.problem;
  const MasterMatrix& master = assembly.master;
  for (int g = 1; g <= master.nG; ++g) {
    const int number = problem.equation_of(problem.nvars + g);
    if (number == 0) continue;
    const EquationRecord& equation = problem.formulas.equations[number];
    loads.add(master.global_index(g), -evaluator.eval_in_context(equation.space_galerkin_global));
    if (equation.time_dependent)
      loads.add(master.global_index(g), -evaluator.eval_in_context(equation.time_galerkin_global));
  }
  for (int k = 1; k <= master.nK && !problem.eigen_mode(); ++k) {
    if (!constrains_active_set(problem, k)) continue;
    const EquationRecord& constraint = problem.formulas.equations[problem.constraint_eqs[k]];
    loads.add(master.constraint_index(k),
              -evaluator.eval_in_context(constraint.space_galerkin_global));
  }
}

class BoundaryResidual : public BoundaryTerms {
 public:
  BoundaryResidual(const Assembly& assembly, VectorLoads& loads)
      : assembly_(assembly), loads_(loads) {}

  void flux(Evaluator& evaluator, const FluxTerm& term) override {
    const TreeNode* tree = nonzero_tree(term.bc.bc_residual, term.column);
    if (!tree) return;
    BasisArray values;
    if (term.side > 0)
      evaluator.side_basis_integral(values, tree, term.side);
    else
      evaluator.leg_basis_integral(values, tree, term.leg);
    loads_.add(term.rows, values, -term.factor);
  }

  void point(Evaluator& evaluator, const BoundaryTerm& term, int row) override {
    const TreeVector& trees =
        assembly_.assemble_space_jacobian ? term.bc.bc_residual : term.bc.bc_value_rate;
    loads_.add(row, -term.factor * evaluator.eval_in_context(unwrapped(trees.find(term.column))));
  }

 private:
  const Assembly& assembly_;
  VectorLoads& loads_;
};

/// A Newton increment closes whatever gap there is between tied unknowns; a mode has none.
void tie_rhs(Assembly& assembly, const SolutionSet& set) {
  MasterMatrix& master = assembly.master;
  const auto value = [&](int index) {
    return index > 0 ? set.values[master.variable_list[index]][master.coefficient_list[index]] : 0;
  };
  for (const auto& [root, member, sign, diagonal, folded] : assembly.ties) {
    const double gap = assembly.assemble_space_galerkin ? sign * value(root) - value(member) : 0;
    if (root > 0 && root <= master.nI)
      master.rhs[root] += sign * (master.rhs[member] - folded * gap);
    master.rhs[member] = diagonal * gap;
  }
}

/// One batch of cells' loads for each of several sets.
struct SetLoads {
  std::vector<VectorLoads> sets;
  void clear() {
    for (VectorLoads& loads : sets) loads.clear();
  }
};

/// One batch of cells' columns of the source matrix.
struct SourceColumns {
  struct Entry {
    int row, column;
    double value;
  };
  std::vector<Entry> entries;
  VectorLoads loads;  ///< of one coefficient
  void clear() { entries.clear(); }
};

/// Where each variable's values start in `flat_values`, less one; the last entry is the length.
std::vector<int> value_offsets(const SolutionSet& set) {
  const int variables = set.values.length();
  std::vector<int> offsets(variables + 2, 0);
  for (int v = 1; v <= variables; ++v) offsets[v + 1] = offsets[v] + set.values[v].size();
  return offsets;
}

/// The eigenvalue terms of the global equations, at eigenvalue 1, which are their part of the
/// source as a field equation's eigenvalue terms are part of its own.
void add_global_sources(Assembly& assembly, const SolutionSet& set) {
  PDEData& problem = assembly.problem;
  MasterMatrix& master = assembly.master;
  std::optional<EvaluatorLease> evaluator;
  for (int g = 1; g <= master.nG; ++g) {
    const int number = problem.equation_of(problem.nvars + g);
    if (number == 0) continue;
    const Tree& source = problem.formulas.equations[number].eigen_galerkin_global;
    if (!source) continue;
    if (!evaluator) evaluator.emplace(source_of(problem), problem.mesh, &set, 0.0);
    master.rhs[master.global_index(g)] -= (*evaluator)->eval_in_context(source);
  }
}

/// What follows the cells and the conditions: the global equations' sources, the ties, the rigid
/// unknowns, the reduction and the scaling.
void complete(Assembly& assembly, const SolutionSet& set, bool reduce, bool scale) {
  PDEData& problem = assembly.problem;
  MasterMatrix& master = assembly.master;
  add_global_sources(assembly, set);
  tie_rhs(assembly, set);
  for_each_rigid(assembly, [&](int variable, int coefficient, int row) {
    master.rhs[row] = 0;
    problem.solution().values[variable][coefficient] = 0;
  });

  if (reduce) master.solve_boundary();
  if (scale) master.scale_rhs();
  problem.check_table_range();
}

}  // namespace

void residual::build_residual(Assembly& assembly, const SolutionSet& set, bool reduce, bool scale,
                              double time) {
  TraceScope trace{"residual::build_residual"};
  PDEData& problem = assembly.problem;
  MasterMatrix& master = assembly.master;
  EvaluatorLease evaluator{source_of(problem), problem.mesh, &set, time};
  assembly.hooks.validate_fits(*evaluator, false);

  master.clear_rhs();
  const int per_cell = problem.mesh.basis->Ndof * problem.active_vars.size();
  for_each_cell<VectorLoads>(
      problem, set, time, {"Residual", "residualthread", "PARTIAL_RESIDUAL", per_cell},
      [&](Evaluator& worker, VectorLoads& loads) { cell_residual(assembly, worker, loads); },
      [&](std::span<const VectorLoads> batches) {
        for (const VectorLoads& loads : batches) loads.add_to(master.rhs);
      });
  if (assembly.assemble_space_galerkin) {
    VectorLoads loads;
    global_residual(assembly, *evaluator, loads);
    BoundaryResidual terms{assembly, loads};
    walk_conditions(assembly, set, time, "RESIDUAL", terms);
    loads.add_to(master.rhs);
    master.subtract_reactions(problem.constraint_values);
  }
  complete(assembly, set, reduce, scale);
}

std::vector<DVector> residual::cell_residuals(Assembly& assembly,
                                              std::span<const SolutionSet* const> sets,
                                              double time) {
  TraceScope trace{"residual::cell_residuals"};
  if (!sets_share_cells(assembly)) Exec_Error("The sets' residuals cannot share their cells");
  PDEData& problem = assembly.problem;
  const std::size_t count = sets.size();
  std::vector<DVector> sums(count, assembly.master.rhs);
  if (count == 0) return sums;
  for (DVector& sum : sums) sum.fill(0);
  // The cell and its rule points are set up once; each set then gathers its own coefficients.
  const int per_cell =
      problem.mesh.basis->Ndof * problem.active_vars.size() * static_cast<int>(count);
  for_each_cell<SetLoads>(
      problem, *sets[0], time, {"Residual", "residualthread", "PARTIAL_RESIDUAL", per_cell},
      [&](Evaluator& worker, SetLoads& batch) {
        batch.sets.resize(count);
        for (std::size_t s = 0; s < count; ++s) {
          worker.set_state(sets[s], time);
          cell_residual(assembly, worker, batch.sets[s]);
        }
      },
      [&](std::span<const SetLoads> batches) {
        for (const SetLoads& batch : batches)
          for (std::size_t s = 0; s < count; ++s) batch.sets[s].add_to(sums[s]);
      });
  return sums;
}

SparseMatrix residual::cell_source_matrix(Assembly& assembly, const SolutionSet& shape,
                                          double time) {
  TraceScope trace{"residual::cell_source_matrix"};
  if (!sets_share_cells(assembly)) Exec_Error("The sets' residuals cannot share their cells");
  PDEData& problem = assembly.problem;
  const std::vector<int> offsets = value_offsets(shape);
  // Each worker raises one coefficient at a time in a set of its own that is otherwise zero.
  std::vector<SolutionSet> probes(worker_count(problem.job.pool));
  for (SolutionSet& probe : probes) {
    probe.values = shape.values;
    for (int v = 1; v <= probe.values.length(); ++v) probe.values[v].fill(0);
  }
  SparseMatrix matrix(assembly.master.rhs.size(), offsets.back());
  const int dofs = problem.mesh.basis->Ndof;
  const int per_cell = dofs * dofs * problem.active_vars.size() * shape.values.length();
  for_each_cell<SourceColumns>(
      problem, shape, time, {"Residual", "residualthread", "PARTIAL_RESIDUAL", per_cell},
      [&](Evaluator& worker, SourceColumns& batch, int worker_number) {
        SolutionSet& probe = probes[worker_number - 1];
        const Element& element = worker.element;
        for (int v = 1; v <= probe.values.length(); ++v) {
          DVector& values = probe.values[v];
          if (values.size() <= 1) continue;  // never gathered, so read by no term
          for (int j = 1; j <= element.NCOF; ++j) {
            const int coefficient = element.COF[j];
            values[coefficient] = 1;
            worker.set_state(&probe, time);
            batch.loads.clear();
            cell_residual(assembly, worker, batch.loads);
            values[coefficient] = 0;
            batch.loads.for_each([&](int row, double value) {
              if (value != 0) batch.entries.push_back({row, offsets[v] + coefficient, value});
            });
          }
        }
      },
      [&](std::span<const SourceColumns> batches) {
        for (const SourceColumns& batch : batches)
          for (const auto& [row, column, value] : batch.entries) matrix.add(row, column, value);
      });
  return matrix;
}

DVector residual::flat_values(const SolutionSet& set) {
  const std::vector<int> offsets = value_offsets(set);
  DVector flat(offsets.back());
  for (int v = 1; v <= set.values.length(); ++v)
    std::copy(set.values[v].begin(), set.values[v].end(), flat.begin() + offsets[v]);
  return flat;
}

bool residual::source_matrix_agrees(Assembly& assembly, const SparseMatrix& matrix,
                                    std::span<const SolutionSet* const> sets,
                                    std::span<const DVector> cells, double time) {
  ServiceThreadVector* pool = assembly.problem.job.pool;
  DVector product;
  const auto agrees = [&](const SolutionSet& set, const DVector& expected) {
    matrix.mv(product, flat_values(set), pool);
    if (product.size() != expected.size()) return false;
    double largest = 0, difference = 0;
    for (int k = 1; k <= expected.size(); ++k) {
      largest = std::max(largest, std::abs(expected[k]));
      difference = std::max(difference, std::abs(expected[k] - product[k]));
    }
    return difference <= 1e-10 * largest;
  };
  for (std::size_t s = 0; s < sets.size(); ++s)
    if (!agrees(*sets[s], cells[s])) return false;
  if (sets.empty()) return true;
  // Of the sizes of the set's own values, so that it meets no bound of a function that the
  // solve itself would not.
  SolutionSet mixed;
  mixed.values = sets[0]->values;
  for (DVector& values : mixed.values)
    for (int k = 1; k <= values.size(); k += 2) values[k] = -values[k];
  const SolutionSet* const mixed_set[] = {&mixed};
  return agrees(mixed, cell_residuals(assembly, mixed_set, time).front());
}

void residual::finish_residual(Assembly& assembly, const SolutionSet& set, const DVector& cells,
                               bool reduce, bool scale) {
  MasterMatrix& master = assembly.master;
  master.clear_rhs();
  master.rhs = cells;
  complete(assembly, set, reduce, scale);
}

}  // namespace quorvex
