// Preconditioners that are a lower triangle times an upper one, on the pattern of the matrix.
#pragma once

#include <span>

#include "baselib/linalg/lagged_substitution.h"
#include "baselib/linalg/packed_matrix.h"
#include "baselib/linalg/wavefronts.h"

namespace quorvex {

/// M = L U. In every solve y may be b. After a failed factorisation the solves must not be used.
class TriangularFactors {
 public:
  /// Incomplete Cholesky (U = L') of the lower triangle with the diagonal raised by 1 %. False for
  /// a pivot that is missing or zero, or negative in a row up to `constraint_row` (0: in any row);
  /// beyond that row a pivot's magnitude is used. A pool helps to gather the triangle.
  bool cholesky(const SparseMatrix& a, int constraint_row, ServiceThreadVector* pool = nullptr);
  /// Incomplete LU in Crout's order, with a unit L. False for a pivot that is zero or not finite.
  bool ilu(const SparseMatrix& a);
  /// Symmetric Gauss-Seidel: M = (D + lower) D^-1 (D + upper). False for a zero on the diagonal.
  bool sgs(const SparseMatrix& a);

  /// Refills the lower triangle from the rows of a matrix of the kept pattern one at a time, so
  /// that a pass that writes the matrix can hand each row over while it is in the cache.
  /// `begin_refill` says whether the pattern is kept for a matrix of this shape; `refill_row` puts
  /// row i in place, false when it does not fit (different threads may refill different rows at
  /// once). After `end_refill(true)` the next `cholesky`, which must be of the same matrix with the
  /// same values, takes the triangle as it stands. The solves are not to be used until then.
  bool begin_refill(int rows, int cols);
  bool refill_row(int i, const LDVector& row);
  void end_refill(bool complete);
  /// Forgets a refill, for a matrix whose values have changed since.
  void forget_refill() { refilled_ = false; }

  /// Readies the lone solves below to share their rows among a pool of `workers`, where that
  /// pays; they give the same bits with or without it.
  void plan_threads(int workers);

  /// y = L^-1 b
  void forward_solve(DVector& y, const DVector& b, ServiceThreadVector* pool = nullptr) const;
  /// y = U^-1 b
  void back_solve(DVector& y, const DVector& b, ServiceThreadVector* pool = nullptr) const;
  /// y = M^-1 b
  void solve(DVector& y, const DVector& b, ServiceThreadVector* pool = nullptr) const;
  void solve_transposed(DVector& y, const DVector& b) const;
  /// The substitutions for every lane, at most `LaneBlock::kMaxLanes` of them; y may be b.
  void forward_solve(LaneBlock& y, const LaneBlock& b) const;
  void back_solve(LaneBlock& y, const LaneBlock& b) const;
  /// The forward substitution, which also copies each lane of y into its vector of `out` (one
  /// for each lane) as it goes.
  void forward_solve(LaneBlock& y, const LaneBlock& b, std::span<DVector* const> out) const;
  /// The back substitution of the vectors b, which it gathers into the lanes of y as it goes.
  void back_solve(LaneBlock& y, std::span<const DVector* const> b) const;

 private:
  /// A triangle with each row divided by its diagonal, which takes the division off the chain of
  /// dependent operations that limits a substitution.
  struct Triangle {
    PackedMatrix off_diagonal;
    DVector inverse_diagonal;
    // Empty until planned for a pool; at most one of them is kept, the one expected to be faster.
    Wavefronts fronts;
    LaggedSubstitution lagged;

    void normalise() { off_diagonal.scale_rows(inverse_diagonal); }
    void plan_threads(bool upward, int workers);
    void forget_plans() {
      fronts.clear();
      lagged.clear();
    }
  };

  /// The triangles' patterns as Cholesky's factorisation packs them, before normalising drops
  /// their zeros, and where each entry of the lower one goes in the upper one. A matrix of the
  /// same pattern is factored again without packing or transposing anew.
  struct Pattern {
    int rows = 0, cols = 0;
    LVector lower_starts, lower_columns, upper_starts, upper_columns;
    LVector upper_slot;  ///< entry k of the lower triangle is entry upper_slot[k] of the upper
  };

  void forget_plans() {
    lower_.forget_plans();
    upper_.forget_plans();
  }
  /// Puts the lower triangle of `a` into `lower_` on the kept pattern; false, with `lower_` to be
  /// packed anew, when `a` has another.
  bool refill_lower(const SparseMatrix& a);
  /// The transpose of the factored lower triangle into `upper_`, on the kept pattern.
  void refill_upper();
  /// Keeps the patterns of the triangles as they are now.
  void remember_pattern();

  Triangle lower_;
  Triangle upper_;
  Pattern pattern_;
  /// The diagonal of the matrix being factored, not a number where it has no entry.
  DVector diagonal_;
  bool refilled_ = false;  ///< `lower_` holds the lower triangle of the next matrix to factor.
};

}  // namespace quorvex
