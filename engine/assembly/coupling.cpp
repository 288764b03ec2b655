// The matrix: the derivatives of every term of the residual by every unknown.

#include "baselib/runtime/date_time.h"
#include "baselib/runtime/trace.h"
#include "engine/assembly/boundary_walk.h"
#include "engine/assembly/cell_loop.h"
#include "engine/host/launch_options.h"

namespace quorvex {
namespace {

/// The dominant eigenvalues of one variable's diagonal blocks.
struct BlockSizes {
  double sumsq = 0;
  bool any_positive = false;
};

struct MatrixBatch : MatrixLoads {
  std::vector<BlockSizes> sizes;  ///< by variable
  DMatrix block, time_block;
  std::array<DMatrix, 3> motion;
  DMatrix column;

  void clear() {
    MatrixLoads::clear();
    sizes.clear();
  }
};

/// By power iteration from (1, -1, 1, ...), to a thousandth.
double dominant_eigenvalue(const DMatrix& block) {
  constexpr double kNegligible = 1e-300;
  const int n = block.rows;
  double x[kMaxBasisFunctions], y[kMaxBasisFunctions];
  for (int i = 0; i < n; ++i) x[i] = i % 2 ? -1 : 1;
  double estimate = 1;
  for (int round = 0; round < 100; ++round) {
    double xx = 0, xy = 0;
    for (int i = 0; i < n; ++i) {
      double sum = 0;
      for (int j = 0; j < n; ++j) sum += block.data[i * n + j] * x[j];
      y[i] = sum;
      xx += x[i] * x[i];
      xy += x[i] * sum;
    }
    if (xx < kNegligible || std::abs(xy) < kNegligible) return 0;
    const double previous = std::exchange(estimate, xy / xx);
    if (std::abs(estimate - previous) <= 1e-3 * std::abs(estimate)) break;
    const double scale = 1 / std::sqrt(xx);
    for (int i = 0; i < n; ++i) x[i] = y[i] * scale;
  }
  return estimate;
}

/// How an equation's rows change as the nodes move.
void motion_matrix(const Assembly& assembly, Evaluator& evaluator, const EquationRecord& equation,
                   const IndexList& rows, MatrixBatch& batch) {
  const PDEData& problem = assembly.problem;
  const Element& element = evaluator.element;
  std::array<DMatrix*, 3> wanted{};
  for (int axis = 0; axis < 3; ++axis) {
    const int mover = problem.mesh_motion_vars[axis + 1];
    if (mover == equation.variable) return;
    if (mover > 0 && problem.equation_of(mover) > 0 && exists_in(problem, mover, element.region))
      wanted[axis] = &batch.motion[axis];
  }
  const auto load = [&](const TreeVector& forms, double factor) {
    const TreeNode* tree = nonzero_tree(forms, element.region);
    if (!tree || wanted == std::array<DMatrix*, 3>{}) return;
    evaluator.gradient_matrices(wanted[0], wanted[1], wanted[2], tree);
    for (int axis = 0; axis < 3; ++axis)
      if (wanted[axis])
        batch.add_block(rows,
                        assembly.master.indices(problem.mesh_motion_vars[axis + 1], element.COF),
                        *wanted[axis], factor);
  };
  load(equation.galerkin, 1);
  if (equation.time_dependent && problem.controls.tmovej)
    load(equation.time_galerkin, problem.time_weight);
}

void field_matrix(const Assembly& assembly, Evaluator& evaluator, int variable,
                  const EquationRecord& equation, MatrixBatch& batch) {
  const PDEData& problem = assembly.problem;
  const MasterMatrix& master = assembly.master;
  const Element& element = evaluator.element;
  const IndexList rows = master.free_indices(variable, element.COF);
  set_upwinding(evaluator, equation);
  for (int other : problem.active_vars) {
    if (!exists_in(problem, other, element.region)) continue;
    const TreeNode* space = nonzero_tree(equation.space_jacobian, element.region, other);
    const TreeNode* time = nonzero_tree(equation.time_jacobian, element.region, other);
    if (!assembly.assemble_space_jacobian) space = nullptr;
    if (!equation.time_dependent) time = nullptr;
    if (other > problem.nvars) {
      for (const TreeNode* tree : {space, time}) {
        if (!tree) continue;
        evaluator.cell_jacobian_column(batch.column, tree);
        batch.add_block(rows, {master.global_index(other - problem.nvars)}, batch.column);
      }
      continue;
    }
    if (!space && !time) continue;
    evaluator.cell_jacobian(batch.block, space ? space : time);
    if (space && time) {
      evaluator.cell_jacobian(batch.time_block, time);
      batch.block.add(batch.time_block);
    }
    batch.add_block(rows, master.indices(other, element.COF), batch.block);
    if (other != variable) continue;
    const double size = dominant_eigenvalue(batch.block);
    batch.sizes[variable].sumsq += size * size;
    batch.sizes[variable].any_positive |= size > 0;
  }
  if (assembly.assemble_space_jacobian && problem.controls.moving && problem.controls.movejac)
    motion_matrix(assembly, evaluator, equation, rows, batch);
}

/// The row of a global equation or a constraint: how its integrals depend on the cell's fields.
void integral_row(const Assembly& assembly, Evaluator& evaluator, int row,
                  const EquationRecord& equation, MatrixLoads& loads) {
  const PDEData& problem = assembly.problem;
  const Element& element = evaluator.element;
  for (int variable : problem.active_vars) {
    if (variable > problem.nvars || !exists_in(problem, variable, element.region)) continue;
    const TreeNode* tree = nonzero_tree(equation.space_jacobian, element.region, variable);
    if (!tree) continue;
    BasisArray values;
    evaluator.basis_array_in_context(values, tree, &equation.volume_regions);
    if (values.size() == element.NCOF)
      loads.add_row(row, assembly.master.indices(variable, element.COF), values);
  }
}

void cell_matrix(const Assembly& assembly, Evaluator& evaluator, MatrixBatch& batch) {
  const PDEData& problem = assembly.problem;
  const MasterMatrix& master = assembly.master;
  const EquationVector& equations = problem.formulas.equations;
  batch.sizes.resize(problem.nvars + 1);
  if (master.nT > master.nM &&
      (problem.mesh.CELLFLAGS[evaluator.element.cell] & CellFlag::boundary))
    evaluator.side_quadrature();
  for (int i = 1; i <= problem.active_vars.size(); ++i) {
    const int variable = problem.active_vars[i];
    const EquationRecord& equation = equations[problem.active_eqs[i]];
    if (variable > problem.nvars)
      integral_row(assembly, evaluator, master.global_index(variable - problem.nvars), equation,
                   batch);
    else if (exists_in(problem, variable, evaluator.element.region))
      field_matrix(assembly, evaluator, variable, equation, batch);
  }
  for (int k = 1; k <= master.nK; ++k)
    integral_row(assembly, evaluator, master.constraint_index(k),
                 equations[problem.constraint_eqs[k]], batch);
}

/// Loads the terms of all cells, and sets `eq_scale` from them.
void load_cells(Assembly& assembly, const SolutionSet& set, double time) {
  PDEData& problem = assembly.problem;
  const int per_cell =
      problem.mesh.basis->Ndof * std::min(problem.active_vars.size(), problem.nvars);
  std::vector<BlockSizes> sizes(problem.var_count() + 1);
  std::vector<const MatrixLoads*> loads;
  for_each_cell<MatrixBatch>(
      problem, set, time,
      {"Build Matrix", "matrixthread", "PARTIAL_MATRIX", per_cell * per_cell,
       launch_options().fault_rate},
      [&](Evaluator& evaluator, MatrixBatch& batch) { cell_matrix(assembly, evaluator, batch); },
      [&](std::span<const MatrixBatch> batches) {
        loads.clear();
        for (const MatrixBatch& batch : batches) {
          loads.push_back(&batch);
          for (std::size_t v = 1; v < batch.sizes.size(); ++v) {
            sizes[v].sumsq += batch.sizes[v].sumsq;
            sizes[v].any_positive |= batch.sizes[v].any_positive;
          }
        }
        assembly.master.load(loads);
      });

  assembly.eq_scale.resize(problem.var_count());
  for (int variable = 1; variable <= problem.var_count(); ++variable) {
    const double size = std::sqrt(sizes[variable].sumsq / problem.mesh.cells());
    // A scale of 0 would wipe out the variable's value conditions.
    assembly.eq_scale[variable] = !(size > 0) ? 1 : sizes[variable].any_positive ? size : -size;
  }
}

/// The columns of the global variables in the rows of global equations and constraints.
void global_global(const Assembly& assembly, Evaluator& evaluator, MatrixLoads& loads) {
  const PDEData& problem = assembly.problem;
  const MasterMatrix& master = assembly.master;
  const auto load_row = [&](int row, int number) {
    const EquationRecord& equation = problem.formulas.equations[number];
    for (int g = 1; g <= master.nG; ++g) {
      if (problem.equation_of(problem.nvars + g) == 0) continue;
      double value = evaluator.eval_in_context(equation.global_space_jacobian.find(g));
      if (problem.time_dependent)
        value += evaluator.eval_in_context(equation.global_time_jacobian.find(g));
      loads.add_entry(row, master.global_index(g), value);
    }
  };
  for (int g = 1; g <= master.nG; ++g) {
    const int row = master.global_index(g);
    if (const int number = problem.equation_of(problem.nvars + g))
      load_row(row, number);
    else
      loads.add_entry(row, row, 1);  // another set solves for it; here it keeps its value
  }
  for (int k = 1; k <= master.nK; ++k) {
    const int row = master.constraint_index(k);
    if (constrains_active_set(problem, k))
      load_row(row, problem.constraint_eqs[k]);
    else
      loads.add_entry(row, row, -1);
  }
}

class BoundaryMatrix : public BoundaryTerms {
 public:
  BoundaryMatrix(const Assembly& assembly, MatrixLoads& loads)
      : assembly_(assembly), problem_(assembly.problem), master_(assembly.master), loads_(loads) {}

  void flux(Evaluator& evaluator, const FluxTerm& term) override {
    if (!assembly_.assemble_space_jacobian) return;
    for (int variable : problem_.active_vars) {
      const TreeNode* tree = jacobian(evaluator, term, variable);
      if (!tree) continue;
      if (term.side > 0)
        evaluator.side_matrix(block_, tree, term.side);
      else
        evaluator.leg_matrix(block_, tree, term.leg);
      loads_.add_block(term.rows, columns(evaluator, variable), block_, term.factor);
      // A contact depends on the jump, so on the far side as on this one but with the other sign.
      if (term.images && variable <= problem_.nvars)
        loads_.add_block(term.rows, master_.indices(variable, *term.images), block_, -term.factor);
    }
  }

  void point(Evaluator& evaluator, const BoundaryTerm& term, int row) override {
    if (assembly_.assemble_udot) {
      if (row > master_.nI) loads_.add_entry(row, row, term.factor);
      return;
    }
    for (int variable : problem_.active_vars) {
      const TreeNode* tree = unwrapped(jacobian(evaluator, term, variable));
      if (!tree) continue;
      BasisArray values;
      evaluator.eval_basis_array(values, tree);
      const IndexList list = columns(evaluator, variable);
      if (values.size() < list.size()) continue;
      drop_rounding(values);
      loads_.add_row(row, list, values, term.factor);
    }
  }

 private:
  const TreeNode* jacobian(const Evaluator& evaluator, const BoundaryTerm& term,
                           int variable) const {
    if (!exists_in(problem_, variable, evaluator.element.region)) return nullptr;
    return nonzero_tree(term.bc.bc_jacobian, term.column, variable);
  }
  IndexList columns(const Evaluator& evaluator, int variable) const {
    if (variable > problem_.nvars) return {master_.global_index(variable - problem_.nvars)};
    return master_.indices(variable, evaluator.element.COF);
  }
  /// Functions that vanish at the point but for rounding would tie value rows to the interior and
  /// so prevent their elimination.
  static void drop_rounding(BasisArray& values) {
    double sumsq = 0;
    for (double value : values) sumsq += value * value;
    const double floor = 1e-10 * std::sqrt(sumsq / values.size());
    for (double& value : values) value = std::abs(value) < floor ? 0 : value;
  }

  const Assembly& assembly_;
  const PDEData& problem_;
  const MasterMatrix& master_;
  MatrixLoads& loads_;
  DMatrix block_;
};

/// A tied unknown's equation joins its root's, unless the root has no weak form to add it to.
void tie_rows(Assembly& assembly) {
  MasterMatrix& master = assembly.master;
  for (Tie& tie : assembly.ties) {
    tie.diagonal = master.system.get(tie.member, tie.member);
    if (tie.root > 0 && tie.root <= master.nI)
      tie.folded = master.system.fold_row(tie.root, tie.member, tie.sign);
    // First-order equations have no diagonal to speak of.
    const double typical = assembly.eq_scale[master.variable_list[tie.member]];
    if (std::abs(tie.diagonal) < 1e-6 * std::abs(typical)) tie.diagonal = typical;
    master.system.set_identity_row(tie.member, tie.diagonal);
    if (tie.root > 0) master.system.set(tie.member, tie.root, -tie.sign * tie.diagonal);
  }
}

/// `keep`: the matrix cannot change while the mesh and the time weight stay, so it is kept.
void assemble(Assembly& assembly, const SolutionSet& set, double time, bool keep) {
  TraceScope trace{"coupling::build_matrix"};
  const int start = elapsed_ms(0);
  PDEData& problem = assembly.problem;
  MasterMatrix& master = assembly.master;
  EvaluatorLease evaluator{source_of(problem), problem.mesh, &set, time};
  assembly.hooks.validate_fits(*evaluator, true);
  const DVector ranges = assembly.hooks.get_range(set);
  residual::equation_signs(problem, assembly.tables, *evaluator);

  master.clear_values();
  load_cells(assembly, set, time);
  MatrixLoads loads;
  global_global(assembly, *evaluator, loads);
  BoundaryMatrix terms{assembly, loads};
  walk_conditions(assembly, set, time, "MATRIX", terms);
  master.load(std::array<const MatrixLoads*, 1>{&loads});
  master.finish_loads();
  tie_rows(assembly);
  for_each_rigid(assembly, [&](int variable, int /*coefficient*/, int row) {
    master.system.set_identity_row(row, assembly.eq_scale[variable]);
  });

  master.reduce();
  assembly.kept.valid = false;
  if (keep) {
    assembly.kept = {.valid = true,
                     .revision = problem.mesh.revision,
                     .time_weight = problem.time_weight,
                     .switches = assembly};
    assembly.kept.system = static_cast<const SparseMatrix&>(master.system);
  }
  master.scale_factors(ranges, assembly.eq_scale, master.settings.scaling);
  master.scale_matrix();
  problem.job.show_elapsed();
  if (timing_flag)
    std::fprintf(thread_context().out, "Timing: Build_Matrix ms=%d\n", elapsed_ms(start));
  problem.check_table_range();
}

}  // namespace

void coupling::build_matrix(Assembly& assembly, const SolutionSet& set, double time) {
  assemble(assembly, set, time, false);
}

void coupling::update_matrix(Assembly& assembly, const SolutionSet& set, double time) {
  PDEData& problem = assembly.problem;
  const KeptMatrix& kept = assembly.kept;
  const AssemblySwitches& switches = assembly;
  const bool same = kept.valid && kept.revision == problem.mesh.revision &&
                    kept.time_weight == problem.time_weight &&
                    kept.switches.assemble_space_jacobian == switches.assemble_space_jacobian &&
                    kept.switches.assemble_udot == switches.assemble_udot &&
                    kept.switches.assemble_time_galerkin == switches.assemble_time_galerkin &&
                    kept.switches.assemble_space_galerkin == switches.assemble_space_galerkin;
  if (!same) return assemble(assembly, set, time, matrix_is_fixed(problem));

  TraceScope trace{"coupling::update_matrix"};
  MasterMatrix& master = assembly.master;
  master.scale_factors(assembly.hooks.get_range(set), assembly.eq_scale, master.settings.scaling,
                       &kept.system);
  master.scale_matrix(kept.system);
}

}  // namespace quorvex
