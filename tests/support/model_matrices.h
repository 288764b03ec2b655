#pragma once

#include <cmath>

#include "baselib/linalg/sparse_matrix.h"

namespace quorvex::testing_support {

/// The five-point Laplacian on an m by m grid; `wind` makes it unsymmetric.
inline SparseMatrix grid_laplacian(int m, double wind = 0) {
  SparseMatrix a(m * m, m * m);
  for (int i = 1; i <= a.rows; ++i) {
    a.set(i, i - m, -1);
    if (i % m != 1) a.set(i, i - 1, -1 - wind);
    a.set(i, i, 4);
    if (i % m != 0) a.set(i, i + 1, -1 + wind);
    if (i + m <= a.rows) a.set(i, i + m, -1);
  }
  return a;
}

/// x (1 - x) y (1 - y) exp(x + 2 y) on that grid.
inline DVector smooth_field(int m) {
  DVector u;
  for (int j = 1; j <= m; ++j) {
    for (int i = 1; i <= m; ++i) {
      const double x = i / (m + 1.0), y = j / (m + 1.0);
      u.push(x * (1 - x) * y * (1 - y) * std::exp(x + 2 * y));
    }
  }
  return u;
}

inline SparseMatrix tridiagonal(int n, double left, double diagonal, double right) {
  SparseMatrix a(n, n);
  for (int i = 1; i <= n; ++i) {
    a.set(i, i - 1, left);
    a.set(i, i, diagonal);
    if (i < n) a.set(i, i + 1, right);
  }
  return a;
}

/// Stores the nonzeros of a dense matrix.
inline SparseMatrix sparse_of(const DMatrix& dense) {
  SparseMatrix a(dense.rows, dense.cols);
  for (int i = 1; i <= a.rows; ++i)
    for (int j = 1; j <= a.cols; ++j)
      if (dense(i, j) != 0) a.set(i, j, dense(i, j));
  return a;
}

inline DVector product(const SparseMatrix& a, const DVector& x) {
  DVector y;
  a.mv(y, x);
  return y;
}

inline double relative_error(const DVector& x, const DVector& exact) {
  DVector error;
  error.diff(x, exact);
  return error.max_abs() / exact.max_abs();
}

}  // namespace quorvex::testing_support
