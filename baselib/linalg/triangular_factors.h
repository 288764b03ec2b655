// Preconditioners that are a lower triangle times an upper one, on the pattern of the matrix.
#pragma once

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

 private:
  /// A triangle with each row divided by its diagonal, which takes the division off the chain of
  /// dependent operations that limits a substitution.
  struct Triangle {
    PackedMatrix off_diagonal;
    DVector inverse_diagonal;
    Wavefronts fronts;  ///< Empty until planned for a pool.

    void normalise() { off_diagonal.scale_rows(inverse_diagonal); }
  };

  void forget_plans() {
    lower_.fronts.clear();
    upper_.fronts.clear();
  }

  Triangle lower_;
  Triangle upper_;
};

}  // namespace quorvex
