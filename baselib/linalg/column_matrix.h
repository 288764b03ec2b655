// The direct solver of small global systems.
#pragma once

#include <atomic>

#include "baselib/linalg/dense_matrix.h"

namespace quorvex {

/// Columns no longer than this are never updated on the worker pool.
inline constinit std::atomic<int> thread_threshold = 100;

/// y[i] += a x[i] for i = 1..n; the arrays do not overlap.
void daxpy(int n, const double* x, double* y, double a);

/// A square matrix stored column by column, with LU factorisation by partial pivoting.
/// The factors do not depend on the number of workers.
class DColMatrix {
 public:
  /// Row j of the storage is column j of the matrix.
  DMatrix data;

  DColMatrix() = default;
  explicit DColMatrix(int n) : data(n, n) {}

  int order() const { return data.rows; }
  double& operator()(int i, int j) { return data(j, i); }
  double operator()(int i, int j) const { return data(j, i); }
  void set_pool(ServiceThreadVector* pool) { pool_ = pool; }

  /// Factors in place. Returns 0, or the index of the last zero pivot.
  int factor(LVector& pivots);
  /// Replaces b by the solution, given the factors. Returns 0.
  int back_solve(DVector& b, const LVector& pivots) const;
  /// Both steps; b is left alone when the result of `factor` is not 0.
  int solve(DVector& b, LVector& pivots);
  /// The first row from j on with the largest magnitude in column j.
  int pivot_row(int j) const;
  static void daxpy(int n, const double* x, double* y, double a, ServiceThreadVector* pool);
  void print(FILE* file, const char* title, int digits, int per_block) const;

 private:
  /// Applies the elimination steps first..last to a column, given by its element 1.
  void eliminate(double* column, int first, int last, const LVector& pivots) const;

  ServiceThreadVector* pool_ = nullptr;
};

}  // namespace quorvex
