// From the weak forms of the active equation set to the global linear system. A step reads:
//
//   loading::map_master(assembly);                    // whenever mesh, basis or set has changed
//   coupling::build_matrix(assembly, set, time);
//   residual::build_residual(assembly, set, true, true, time);
//   if (master.solve()) { master.unscale_solution(); master.add_unknowns(..., master.u); }
//
// The right-hand side is source minus weak form and the matrix is its negated derivative, so the
// solution is the Newton increment. Neither depends on the number of workers.
#pragma once

#include <span>
#include <vector>

#include "engine/assembly/bc_tables.h"
#include "engine/assembly/master_matrix.h"
#include "engine/expr/evaluator.h"

namespace quorvex {

/// What the assembly needs of the solution drivers. Called on the job thread, before the cell loop.
class AssemblyHooks {
 public:
  virtual ~AssemblyHooks() = default;
  /// Brings the FIT records that the equations use up to date.
  virtual void validate_fits(Evaluator& /*evaluator*/, bool /*for_matrix*/) {}
  /// Measures the set and returns, per field variable, the size by which its unknowns are scaled:
  /// its range, or without SCALERANGE its magnitude. A missing entry counts as 1.
  virtual DVector get_range(const SolutionSet& /*set*/) { return {}; }
};

/// Which terms are assembled; as they stand, those of a steady step. A time step adds
/// `assemble_time_galerkin`; an eigenvalue run clears `assemble_space_galerkin`, which leaves the
/// source alone in the right-hand side.
struct AssemblySwitches {
  bool assemble_space_jacobian = true;
  bool assemble_udot = false;  ///< the unknowns are time derivatives: value rows become diagonal
  bool assemble_time_galerkin = false;
  bool assemble_space_galerkin = true;
};

/// The row of unknown `member` gives way to: member = sign * root, or 0 when the root is 0.
struct Tie {
  int root = 0, member = 0, sign = 1;
  // Of the last matrix.
  double diagonal = 0;  ///< the factor of this row
  double folded = 0;    ///< the member's own diagonal entry, which moved to the root's
};

/// The matrix of the last assembly as it stood before scaling, kept while nothing it was made from
/// can change: then the next matrix is the same, and only its scaling need be done again.
struct KeptMatrix {
  bool valid = false;
  long revision = 0;       ///< of the mesh
  double time_weight = 0;  ///< of the time derivatives
  AssemblySwitches switches;
  SparseMatrix system;
};

/// The global system of one problem; a driver keeps one for as long as it runs.
struct Assembly : AssemblySwitches {
  Assembly(PDEData& of, AssemblyHooks& with) : problem(of), hooks(with), master(of.job) {}

  PDEData& problem;
  AssemblyHooks& hooks;
  MasterMatrix master;

  // From `map_master`.
  BcTables tables;
  std::vector<Tie> ties;  ///< periodic images, and continuity across jumps
  long mapped_revision = -1;
  /// Of the last `coupling::update_matrix`; any other assembly or mapping drops it.
  KeptMatrix kept;

  /// From `build_matrix`, per variable: the typical size of its equation's diagonal blocks, never
  /// 0, and negative when none of them is positive. It scales the rows of value conditions.
  DVector eq_scale;
};

namespace loading {

/// Tabulates the conditions, numbers the unknowns of the active set, and takes `master.settings`
/// from the controls (tolerance XERRLIM * OVERSHOOT); change those afterwards if need be.
void map_master(Assembly& assembly);

/// Gives `matrix` zeros wherever two coefficients share a selected cell: selector 0 takes all
/// cells, a positive one a compartment, a negative one a material. `local_list` is the coefficient
/// of each row and `local_index` the row of each coefficient, or 0.
void link_matrix(PDEData& problem, SparseMatrix& matrix, LVector& local_list, LVector& local_index,
                 int selector);

/// Gives every tied coefficient of `values` (per variable, by coefficient) its root's value, or
/// zero. A solve meets the rows of the ties only to its tolerance, and tied values must be equal.
void close_ties(const Assembly& assembly, DVector2& values);

}  // namespace loading

namespace coupling {

/// Assembles the matrix at the given state, eliminates the value conditions if it can, and scales.
void build_matrix(Assembly& assembly, const SolutionSet& set, double time);

/// The same, for a driver that asks again and again as the state moves on. When no term of the
/// matrix refers to anything but the mesh, the coordinates and the weight of the time derivatives,
/// the matrix of the last call is taken again while those stay; it is scaled afresh, since the
/// scaling follows the size of the solution. Gives the matrix that `build_matrix` would.
void update_matrix(Assembly& assembly, const SolutionSet& set, double time);

/// Whether the matrix of the active set depends only on the mesh, the coordinates and the weight
/// of the time derivatives: no term of it refers to the solution, the time, a parameter, a table,
/// a FIT or a global unknown, and nothing moves the mesh.
bool matrix_is_fixed(const PDEData& problem);

}  // namespace coupling

namespace residual {

/// Assembles the right-hand side to go with the last matrix. `reduce` solves the eliminated value
/// conditions into it, as a solve requires; `scale` applies the row factors.
void build_residual(Assembly& assembly, const SolutionSet& set, bool reduce, bool scale,
                    double time);

/// Whether the right-hand side is the source alone and its terms read nothing but the mesh and
/// the fields of the set they are evaluated on: no parameter, table, FIT, global, random number,
/// mode or eigenvalue, no power but to a whole constant, no upwinding and no moving mesh. Then the
/// cells' part of several sets' right-hand sides can come from one pass over the cells.
bool sets_share_cells(const Assembly& assembly);

/// The cells' part of `build_residual` for several sets in one pass over the cells, each summed as
/// it would be alone; only where `sets_share_cells` allows it. `finish_residual` completes each.
std::vector<DVector> cell_residuals(Assembly& assembly, std::span<const SolutionSet* const> sets,
                                    double time);
/// The cells' part of the right-hand side as a matrix, for sources linear in the fields: times
/// `flat_values` of a set it gives that set's `cell_residuals`, to rounding. Each column is the
/// cells' response to one coefficient of one variable set to 1, so a source that is not linear
/// gives a matrix that does not agree; comparing is for the caller. Only where `sets_share_cells`
/// allows it. Its sums, like those of the cells, do not depend on the number of workers.
SparseMatrix cell_source_matrix(Assembly& assembly, const SolutionSet& shape, double time);
/// The set's field values in one column, variable after variable, as `cell_source_matrix` reads.
DVector flat_values(const SolutionSet& set);
/// Whether `matrix`, from `cell_source_matrix`, gives each set's `cells` (its `cell_residuals`) to
/// 1e-10 of their largest entry, and the cells' part of the first set with every other value
/// negated too: sets all of one sign, as the random starts of an eigenvalue run are, cannot tell
/// a linear source from one such as abs(u). Rounding leaves some 1e-16 of the largest entry; a
/// source that is not linear misses by far more.
bool source_matrix_agrees(Assembly& assembly, const SparseMatrix& matrix,
                          std::span<const SolutionSet* const> sets, std::span<const DVector> cells,
                          double time);

/// What `build_residual` does after the cells, given their part of the set's right-hand side.
void finish_residual(Assembly& assembly, const SolutionSet& set, const DVector& cells, bool reduce,
                     bool scale);

/// Finds the `sign` of each active equation that has none yet, from the first compartment that
/// shows one: by its time coefficient, else its diffusivity, else its inflow at value conditions.
void equation_signs(PDEData& problem, const BcTables& tables, Evaluator& evaluator);

}  // namespace residual
}  // namespace quorvex
