// Direct methods on the dense matrix.
#include <algorithm>
#include <cmath>

#include "baselib/linalg/dense_matrix.h"

namespace quorvex {
namespace {

void require_square(const DMatrix& a) {
  if (a.rows != a.cols) storage::dimension_error();
}

void swap_rows(DMatrix& a, int i, int j) { std::swap_ranges(a[i].begin(), a[i].end(), a.row(j)); }

/// The sum over k = first..last of a(i, k) x[k], in extended precision.
long double partial_row_dot(const DMatrix& a, int i, const double* x, int first, int last) {
  const double* row = a.row(i);
  long double sum = 0;
  for (int k = first; k <= last; ++k) sum += static_cast<long double>(row[k - 1]) * x[k];
  return sum;
}

}  // namespace

double DMatrix::lu_factor(DVector& scales, LVector& pivots) {
  require_square(*this);
  DMatrix& a = *this;
  const int n = rows;
  if (n == 0) return 0;
  if (pivots.len != n) pivots.resize(n);
  if (scales.len != n) scales.resize(n);
  for (int i = 1; i <= n; ++i) {
    double largest = 0;
    for (double x : a[i]) largest = std::max(largest, std::abs(x));
    if (largest == 0) return 0;
    scales[i] = 1 / largest;
  }
  // Eliminating row by row subtracts the terms of Crout's sums in their order, with unit stride.
  double parity = 1;
  for (int j = 1; j <= n; ++j) {
    double best = 0;
    pivots[j] = j;
    for (int i = j; i <= n; ++i) {
      if (const double merit = scales[i] * std::abs(a(i, j)); merit > best) {
        best = merit;
        pivots[j] = i;
      }
    }
    if (pivots[j] != j) {
      swap_rows(a, pivots[j], j);
      scales[pivots[j]] = scales[j];
      parity = -parity;
    }
    if (a(j, j) == 0) a(j, j) = kTinyPivot;
    const double reciprocal = 1 / a(j, j);
    const double* pivot_row = row(j);
    for (int i = j + 1; i <= n; ++i) {
      double* target = row(i);
      const double factor = target[j - 1] *= reciprocal;
      for (int k = j; k < n; ++k) target[k] -= factor * pivot_row[k];
    }
  }
  return parity;
}

void DMatrix::lu_solve(DVector& x, DVector& b, const LVector& pivots) const {
  const int n = rows;
  if (n > 0 && (b.len != n || pivots.len < n)) storage::dimension_error();
  if (x.len != n) x.resize(n);
  for (int i = 1; i <= n; ++i) {
    const double value = std::exchange(b[pivots[i]], b[i]);
    x[i] = value - double(partial_row_dot(*this, i, x.data, 1, i - 1));
  }
  for (int i = n; i >= 1; --i)
    x[i] = (x[i] - double(partial_row_dot(*this, i, x.data, i + 1, n))) / (*this)(i, i);
}

bool DMatrix::solve(DVector& x, DVector& b, LVector& pivots) {
  DVector spare;  // The solution vector serves for the scales unless it holds the right-hand side.
  if (lu_factor(&x == &b ? spare : x, pivots) == 0) return false;
  lu_solve(x, b, pivots);
  return true;
}

bool DMatrix::cholesky(const DMatrix& b, bool negate) {
  require_square(b);
  DMatrix& f = *this;
  const int n = b.rows;
  if (!same_shape(b)) Resize(n, n);
  bool definite = true;
  for (int i = 1; i <= n; ++i) {
    for (int j = 1; j <= i; ++j) {
      long double rest = negate ? -b(i, j) : b(i, j);
      for (int k = 1; k < j; ++k) rest -= static_cast<long double>(f(i, k)) * f(j, k);
      if (j < i) {
        f(j, i) = f(i, j) = double(rest) * f(j, j);
      } else {
        definite = definite && rest > 0;
        f(i, i) = 1 / std::sqrt(std::abs(double(rest)));
      }
    }
  }
  return definite;
}

void DMatrix::cholesky_forward(DVector& y, const DVector& b) const {
  if (y.len < rows || b.len < rows) storage::dimension_error();
  for (int j = 1; j <= rows; ++j)
    y[j] = (b[j] - partial_row_dot(*this, j, y.data, 1, j - 1)) * (*this)(j, j);
}

void DMatrix::cholesky_back(DVector& x, const DVector& y) const {
  if (x.len < rows || y.len < rows) storage::dimension_error();
  for (int j = rows; j >= 1; --j)
    x[j] = (y[j] - partial_row_dot(*this, j, x.data, j + 1, rows)) * (*this)(j, j);
}

bool DMatrix::invert(MatrixWorkspace& workspace) {
  require_square(*this);
  DMatrix& a = *this;
  const int n = rows;
  LVector &used = workspace.ipiv, &pivot_rows = workspace.indxr, &pivot_columns = workspace.indxc;
  for (LVector* list : {&used, &pivot_rows, &pivot_columns}) list->resize(n);
  used.fill(0);
  for (int step = 1; step <= n; ++step) {
    double largest = 0;
    int r = 0, c = 0;
    for (int j = 1; j <= n; ++j) {
      for (int k = 1; k <= n && !used[j]; ++k) {
        if (used[k] || !(std::abs(a(j, k)) >= largest)) continue;
        largest = std::abs(a(j, k));
        r = j;
        c = k;
      }
    }
    if (largest == 0) return false;
    used[c] = 1;
    if (r != c) swap_rows(a, r, c);
    pivot_rows[step] = r;
    pivot_columns[step] = c;
    const double reciprocal = 1 / std::exchange(a(c, c), 1);
    for (double& x : a[c]) x *= reciprocal;
    const double* pivot_row = row(c);
    for (int i = 1; i <= n; ++i) {
      if (i == c) continue;
      double* target = row(i);
      const double factor = std::exchange(target[c - 1], 0);
      for (int k = 0; k < n; ++k) target[k] -= factor * pivot_row[k];
    }
  }
  for (int step = n; step >= 1; --step)
    for (int i = 1; i <= n; ++i) std::swap(a(i, pivot_rows[step]), a(i, pivot_columns[step]));
  return true;
}

bool DMatrix::inverse_root(const DMatrix& a, int k, MatrixWorkspace& workspace) {
  if (a.rows == 0) return false;
  require_square(a);
  workspace.acopy = a;
  workspace.acopy.jacobi_eigen(workspace.evals, workspace.V, workspace);
  if (!same_shape(a)) Resize(a.rows, a.rows);
  set_diagonal(0, 1);
  for (int i = 1; i <= rows; ++i) {
    double root = std::abs(workspace.evals[i]);
    for (int pass = 0; pass < k; ++pass) root = std::sqrt(root);
    if (root == 0) return false;
    (*this)(i, i) = 1 / root;
  }
  mult(workspace.V, workspace.acopy.mult_nt(*this, workspace.V));
  return true;
}

double DMatrix::determinant() const {
  require_square(*this);
  const double* a = data;
  if (rows == 0) return 1;
  if (rows == 1) return a[0];
  if (rows == 2) return det2(a[0], a[1], a[2], a[3]);
  if (rows == 3) return det3(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8]);
  DMatrix minor(rows - 1, rows - 1);
  double sum = 0;
  for (int i = 1; i <= rows; ++i) {
    for (int r = 1; r < rows; ++r) std::copy_n(row(r < i ? r : r + 1) + 1, rows - 1, minor.row(r));
    sum += (i % 2 ? 1 : -1) * (*this)(i, 1) * minor.determinant();
  }
  return sum;
}

bool DMatrix::solve2(double& x1, double& x2, double b1, double b2) const {
  const DMatrix& a = *this;
  return solve2_values(x1, x2, a(1, 1), a(1, 2), a(2, 1), a(2, 2), b1, b2);
}

bool DMatrix::solve3(double& x1, double& x2, double& x3, double b1, double b2, double b3) const {
  const DMatrix& a = *this;
  return solve3_values(x1, x2, x3, a(1, 1), a(1, 2), a(1, 3), a(2, 1), a(2, 2), a(2, 3), a(3, 1),
                       a(3, 2), a(3, 3), b1, b2, b3);
}

bool DMatrix::solve4_values(double& x1, double& x2, double& x3, double& x4, double b1, double b2,
                            double b3, double b4) const {
  const double b[] = {b1, b2, b3, b4};
  const auto det_replacing = [&](int column) {
    const auto a = [&](int i, int j) { return j == column ? b[i - 1] : (*this)(i, j); };
    return det4(a(1, 1), a(1, 2), a(1, 3), a(1, 4), a(2, 1), a(2, 2), a(2, 3), a(2, 4), a(3, 1),
                a(3, 2), a(3, 3), a(3, 4), a(4, 1), a(4, 2), a(4, 3), a(4, 4));
  };
  const double det = det_replacing(0);
  if (det == 0) return false;
  x1 = det_replacing(1) / det;
  x2 = det_replacing(2) / det;
  x3 = det_replacing(3) / det;
  x4 = det_replacing(4) / det;
  return true;
}

}  // namespace quorvex
