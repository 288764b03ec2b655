// The global linear system `system` * `u` = `rhs`: its loading, reduction, scaling and solution.
#pragma once

#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "baselib/linalg/sparse_cg.h"
#include "baselib/vectors/string_vector.h"
#include "engine/assembly/unknowns.h"
#include "engine/host/fsparse_matrix.h"
#include "engine/host/job_state.h"
#include "engine/problem/controls.h"

namespace quorvex {

/// The controls as they apply to one system. The method and the preconditioner are read by the
/// first solve of each matrix, the limits by every solve.
struct SolverSettings : SolverControls {
  int iteration_limit = 1000;
  double tolerance = 1e-6, abs_tolerance = 0;
  bool node_blocks = true;  ///< the unknowns of one coefficient form one block of the solver
  bool want_modes = false, want_condition = false;  ///< `solve` lists these first
};

/// Used by the job thread alone; it hands work to the job's pool itself.
class MasterMatrix : public Unknowns {
 public:
  /// Takes the SELECT FALLBACK in force: another job's script may change it meanwhile.
  explicit MasterMatrix(JobState& job) : job_(job), fallback_(program_controls.fallback) {
    system.job = &job;
  }

  SolverSettings settings;
  BStringVector names;  ///< by variable number, for the dumps

  FSparseMatrix system;
  DVector rhs, u;
  DVector row_factors, column_factors;

  bool reduced = false;    ///< the B unknowns are eliminated: their rows are those of the identity
  bool symmetric = false;  ///< the matrix as scaled
  // Of the last solve. A direct one takes no iterations.
  std::string label;
  int iterations = 0;

  /// Takes a numbering and sizes the system. With `same_mesh`, an unchanged numbering keeps the
  /// pattern of the matrix, which makes the next assembly cheaper.
  void mapped(Unknowns numbering, bool same_mesh = false);

  // Loading: `clear_values`, any number of `load`, then `finish_loads`.
  void clear_values();
  /// Adds the blocks in order. Exact zeros make no entries.
  void load(std::span<const MatrixLoads* const> batches);
  /// Stores the rows of globals and constraints; a constraint's row is also its column in the I
  /// rows.
  void finish_loads();
  void clear_rhs();
  /// Takes the constraints' columns times their multipliers from `rhs`, which then vanishes at a
  /// solution even where the constraints exert a force.
  void subtract_reactions(const DVector& multipliers);

  /// Eliminates the B unknowns when the rest is symmetric and they depend only on each other.
  void reduce();
  /// Moves the eliminated unknowns' effect into `rhs`. After a failure `solve` fails too.
  bool solve_boundary();

  /// Per field variable: `magnitudes` gives its size, and its rows are negated where
  /// `signed_diagonal` is negative. The selector is SCALING: one digit for rows, one for columns.
  /// The factors read the matrix that is to be scaled: `system`, or `unscaled` when given.
  void scale_factors(const DVector& magnitudes, const DVector& signed_diagonal, int selector,
                     const SparseMatrix* unscaled = nullptr);
  void scale_matrix();
  /// `system` becomes `unscaled` scaled: the same as copying it and calling `scale_matrix`.
  void scale_matrix(const SparseMatrix& unscaled);
  void unscale_matrix();
  void scale_rhs() { rhs.mul(row_factors); }
  void unscale_rhs() { rhs.div(row_factors); }
  void unscale_solution() { u.mul(column_factors); }
  /// Subtracts `system` * `u` from `rhs`; call it before `unscale_solution`.
  void residual() { system.mv_sub(rhs, u); }

  void set_iteration_limit(int limit, double tolerance, double abs_tolerance = 0) {
    settings.iteration_limit = limit;
    settings.tolerance = tolerance;
    settings.abs_tolerance = abs_tolerance;
  }
  /// False when `u` is not a solution: after a singular direct solve it is zero, after an iterative
  /// one the last iterate. The preconditioner is kept until the matrix changes. `dump` lists the
  /// system first.
  bool solve(bool dump = false, int digits = 10);

  /// A solution of `solve_each`.
  struct SideSolve {
    DVector u;
    bool converged = false;
  };
  /// Solves for each right-hand side as `solve` would. On a pool of one worker the solves run in
  /// lockstep, sharing each pass over the matrix and its factors; on more, side by side, with a
  /// solver per worker, each on one thread. The answers are those of a pool of one worker. Empty
  /// when they cannot go side by side (fewer than two right-hand sides, a direct solve, an analysis
  /// to list first, a method that draws a random shadow vector or, on one worker, one that cannot
  /// share its passes, copies or vectors that would take more than a gigabyte). A solve that did
  /// not converge is for `solve`, which may fall back to another method.
  std::vector<SideSolve> solve_each(std::span<const DVector> rhs_list);
  /// Whether `solve_each` would solve so many side by side.
  bool can_solve_each(int count);
  bool boundary_failed() const { return boundary_failed_; }

  /// A selector names rows, and for a matrix then columns: a class letter, M, or * for all. A
  /// matrix selector that starts with T gives the whole in one piece.
  void dump_matrix(std::FILE* file, const char* title, std::string_view selector) const;
  void dump_rhs(std::FILE* file, const char* title, char selector) const;
  void dump_named_solution(std::FILE* file, const char* title, char selector) const;
  /// Dense analyses of the matrix as it stands.
  void show_condition(std::FILE* file, const char* title) const;
  void show_modes(std::FILE* file, const char* title) const;

 private:
  /// The node blocks of the numbering, which `blocks` borrows.
  SparseCGBlocks solver_blocks(NVector& blocks) const;
  void set_solver_blocks();
  /// Points the solver at the matrix as it now stands.
  void prepare_solver();
  /// Scales by `pass`, which hands each row it writes to the solver, so that the solver takes
  /// its copies of the values while the row is in the cache.
  void scale_with_solver(const std::function<void(RowVisitor&)>& pass);
  /// What scaling does to the symmetry flag and to what the solver keeps.
  void after_scaling();
  /// The values have changed, and every solver is to take them anew.
  void mark_changed() {
    matrix_changed_ = lanes_changed_ = true;
    solver_refreshed_ = false;
  }
  void build_lanes();
  bool boundary_rows_coupled() const;
  bool solve_direct();
  bool solve_iterative();
  void choose_method(SparseCG& solver, SparseCGPrecon precon) const;
  void set_limits(SparseCG& solver, int norm_length, int limit) const;
  /// Column-major.
  std::vector<double> exploded() const;
  void dump_blocks(std::FILE* file, const SparseMatrix& matrix, const std::string& title,
                   std::string_view selector) const;

  JobState& job_;
  const bool fallback_;
  DVector2 dense_rows_;         ///< those of globals and constraints, unscaled; empty when all zero
  SparseMatrix ib_, bb_;        ///< the columns of the eliminated unknowns
  SparseMatrix antisymmetric_;  ///< what SYMMETRIZE took away
  SparseCG solver_, b_solver_;
  NVector block_sizes_;
  bool may_be_symmetric_ = false, symmetrized_ = false;
  bool matrix_changed_ = true, boundary_failed_ = false, limit_warned_ = false;
  /// `solver_` has the matrix and copies of its values from the scaling's pass over it.
  bool solver_refreshed_ = false;
  // The solvers of `solve_each`, on a copy of the matrix that reports to no one from the workers.
  SparseMatrix lane_matrix_;
  NVector lane_blocks_;
  std::vector<std::unique_ptr<SparseCG>> lanes_;
  bool lanes_changed_ = true, lanes_usable_ = false;
};

}  // namespace quorvex
