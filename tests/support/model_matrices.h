#pragma once

#include <cmath>
#include <random>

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

/// Diagonally dominant, with rows in `blocks` blocks of `block` that couple only to the block
/// before, so that each block is a front of both triangles; `wind` makes it unsymmetric.
inline SparseMatrix blocked_matrix(int blocks, int block, double wind = 0) {
  std::mt19937 random(17);
  std::uniform_real_distribution<double> value(-1, 1);
  std::uniform_int_distribution<int> offset(0, block - 1);
  SparseMatrix a(blocks * block, blocks * block);
  for (int i = block + 1; i <= a.rows; ++i) {
    for (int link = 0; link < 4; ++link) {
      const int j = (i - 1) / block * block - block + 1 + offset(random);
      const double v = value(random);
      a.set(i, j, v);
      a.set(j, i, v + wind * value(random));
    }
  }
  for (int i = 1; i <= a.rows; ++i) a.set(i, i, 1.1 * a.row(i).sum_abs() + 0.1);
  return a;
}

/// Diagonally dominant and symmetric, laid out as the unknowns of quadratic elements are: the
/// first `vertices` rows form a chain, and each later row couples to the one before it and to
/// five rows among the first. Nearly every row needs the one before, so the triangles have about
/// as many fronts as rows; most entries lie far from the diagonal.
inline SparseMatrix chained_matrix(int rows, int vertices) {
  std::mt19937 random(23);
  std::uniform_real_distribution<double> value(-1, 1);
  std::uniform_int_distribution<int> vertex(1, vertices);
  SparseMatrix a(rows, rows);
  for (int i = 2; i <= rows; ++i) {
    const double v = value(random);
    a.set(i, i - 1, v);
    a.set(i - 1, i, v);
    for (int link = 0; i > vertices && link < 5; ++link) {
      const int j = vertex(random);
      const double w = value(random);
      a.set(i, j, w);
      a.set(j, i, w);
    }
  }
  for (int i = 1; i <= a.rows; ++i) a.set(i, i, 1.1 * a.row(i).sum_abs() + 0.1);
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
