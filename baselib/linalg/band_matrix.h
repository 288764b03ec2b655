// Square banded matrices and their two LU factorisations.
#pragma once

#include "baselib/linalg/dense_matrix.h"

namespace quorvex {

class BandMatrix {
 public:
  /// `band(i, k)` is A(i, i - lower + k - 1): the diagonal is column lower + 1.
  DMatrix band;
  int lower = 0;  ///< Number of subdiagonals.
  int upper = 0;  ///< Number of superdiagonals.

  BandMatrix() = default;
  /// A negative `superdiagonals` means as many as `subdiagonals`.
  BandMatrix(int n, int subdiagonals, int superdiagonals = -1) {
    resize(n, subdiagonals, superdiagonals);
  }

  int order() const { return band.rows; }
  int width() const { return lower + upper + 1; }
  /// The matrix element A(i, j), which must lie within the band.
  double& operator()(int i, int j) { return band(i, j - i + lower + 1); }
  double operator()(int i, int j) const { return band(i, j - i + lower + 1); }

  /// Keeps the old values when the width stays the same.
  void resize(int n, int subdiagonals, int superdiagonals = -1);
  void resize_like(const BandMatrix& other) { resize(other.order(), other.lower, other.upper); }
  void release();
  void release_factors() { *this = BandMatrix(); }
  void identity();
  /// Becomes the transpose of `other`, whose two widths must be equal.
  void transpose(const BandMatrix& other);
  void mult_vector(DVector& y, const DVector& x) const;

  /// Crout's method without pivoting, in place; false only for order 0.
  bool factor();
  /// With the factors of `factor`; x may be b.
  void solve(DVector& x, const DVector& b) const;

  /// Elimination with partial pivoting, in place. Returns the sign of the row permutation.
  double pivot_factor();
  /// With the factors of `pivot_factor`; x may be b.
  void pivot_forward(DVector& x, const DVector& b) const;
  void pivot_back(DVector& x, const DVector& b) const;
  void pivot_solve(DVector& x, const DVector& b) const {
    pivot_forward(x, b);
    pivot_back(x, x);
  }

 private:
  void start_solve(DVector& x, const DVector& b) const;

  DMatrix multipliers_;
  LVector pivots_;
};

}  // namespace quorvex
