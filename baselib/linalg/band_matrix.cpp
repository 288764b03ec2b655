#include "baselib/linalg/band_matrix.h"

#include <algorithm>
#include <cmath>

#include "baselib/runtime/trace.h"

namespace quorvex {

void BandMatrix::resize(int n, int subdiagonals, int superdiagonals) {
  lower = subdiagonals;
  upper = superdiagonals < 0 ? subdiagonals : superdiagonals;
  band.Resize(n, width());
}

void BandMatrix::release() {
  lower = upper = 0;
  band.Release();
}

void BandMatrix::identity() {
  band.fill(0);
  for (int i = 1; i <= order(); ++i) (*this)(i, i) = 1;
}

void BandMatrix::transpose(const BandMatrix& other) {
  if (other.lower != other.upper) uncle("transpose unsymmetric band matrix");
  if (this == &other) return transpose(BandMatrix(other));
  resize_like(other);
  for (int i = 1; i <= order(); ++i)
    for (int j = std::max(1, i - lower); j <= std::min(order(), i + upper); ++j)
      (*this)(i, j) = other(j, i);
}

void BandMatrix::mult_vector(DVector& y, const DVector& x) const {
  const int n = order();
  if (x.len != n) uncle("SIZE MISMATCH");
  if (&y == &x) uncle("MATRIX OVERWRITE");
  if (y.len != n) y.resize(n);
  for (int i = 1; i <= n; ++i) {
    double sum = 0;
    for (int j = std::max(1, i - lower); j <= std::min(n, i + upper); ++j)
      sum += (*this)(i, j) * x[j];
    y[i] = sum;
  }
}

bool BandMatrix::factor() {
  BandMatrix& a = *this;
  const int n = order();
  for (int r = 1; r <= n; ++r) {
    const int last_column = std::min(n, r + upper);
    const double reciprocal = 1 / a(r, r);
    for (int j = r + 1; j <= last_column; ++j) a(r, j) *= reciprocal;
    for (int i = r + 1; i <= std::min(n, r + lower); ++i)
      for (int j = r + 1; j <= last_column; ++j) a(i, j) -= a(i, r) * a(r, j);
  }
  return n > 0;
}

void BandMatrix::start_solve(DVector& x, const DVector& b) const {
  if (b.len != order()) throw RTException("SIZE MISMATCH", stop_exec);
  x.assign(b);
}

void BandMatrix::solve(DVector& x, const DVector& b) const {
  start_solve(x, b);
  const BandMatrix& a = *this;
  const int n = order();
  for (int i = 1; i <= n; ++i) {
    for (int m = std::max(1, i - lower); m < i; ++m) x[i] -= a(i, m) * x[m];
    x[i] /= a(i, i);
  }
  for (int i = n - 1; i >= 1; --i)
    for (int j = i + 1; j <= std::min(n, i + upper); ++j) x[i] -= a(i, j) * x[j];
}

double BandMatrix::pivot_factor() {
  TraceScope trace{"BandMatrix::pivot_factor"};
  const int n = order(), w = width();
  multipliers_.Resize(n, lower);
  pivots_.resize(n);
  // Every row is kept with its first remaining element in column 1, leaving room for the fill.
  for (int i = 1; i <= std::min(lower, n); ++i) {
    double* row = band.row(i);
    std::fill(std::copy(row + lower + 1 - i, row + w, row), row + w, 0);
  }
  double parity = 1;
  for (int k = 1; k <= n; ++k) {
    const int last = std::min(n, k + lower);
    int& best = pivots_[k] = k;
    for (int i = k + 1; i <= last; ++i)
      if (std::abs(band(i, 1)) > std::abs(band(best, 1))) best = i;
    double* pivot_row = band.row(k);
    if (best != k) {
      std::swap_ranges(pivot_row, pivot_row + w, band.row(best));
      parity = -parity;
    }
    if (pivot_row[0] == 0) pivot_row[0] = kTinyPivot;
    for (int i = k + 1; i <= last; ++i) {
      double* row = band.row(i);
      const double factor = multipliers_(k, i - k) = row[0] / pivot_row[0];
      for (int j = 1; j < w; ++j) row[j - 1] = row[j] - factor * pivot_row[j];
      row[w - 1] = 0;
    }
  }
  return parity;
}

void BandMatrix::pivot_forward(DVector& x, const DVector& b) const {
  start_solve(x, b);
  const int n = order();
  for (int k = 1; k <= n; ++k) {
    std::swap(x[k], x[pivots_[k]]);
    const double value = x[k];
    const double* factors = multipliers_.row(k);
    for (int i = 0, count = std::min(lower, n - k); i < count; ++i)
      x.data[k + 1 + i] -= factors[i] * value;
  }
}

void BandMatrix::pivot_back(DVector& x, const DVector& b) const {
  start_solve(x, b);
  const int n = order();
  for (int i = n; i >= 1; --i) {
    const double* row = band.row(i);
    double sum = x[i];
    for (int k = 1, count = std::min(width(), n - i + 1); k < count; ++k)
      sum -= row[k] * x.data[i + k];
    x[i] = sum / row[0];
  }
}

}  // namespace quorvex
