// Transposes, blocks, conversions and dropping.

#include <cmath>

#include "baselib/linalg/sparse_kernels.h"
#include "baselib/runtime/errors.h"

namespace quorvex {

using sparse::filter;
using sparse::for_each_entry;

namespace {

/// Calls visit(i, j, value) for the entries of a block, numbered within it.
template <class Visit>
void for_each_in_block(const SparseMatrix& a, int r0, int c0, int mr, int mc, Visit visit) {
  for (int r = std::max(r0, 1); r < r0 + mr && r <= a.rows; ++r) {
    const LDVector& row = a.row(r);
    int k = 0;
    row.seek(c0 - 1, &k);
    while (++k <= row.len && row.keys[k] < c0 + mc)
      visit(r - r0 + 1, row.keys[k] - c0 + 1, row.values[k]);
  }
}

}  // namespace

void SparseMatrix::copy_pattern(const SparseMatrix& a) {
  copy_rows(a);
  for_each_entry(*this, [](int, int, double& v) { v = 0; });
}

void SparseMatrix::set_identity(int n) {
  resize(n, n);
  for (int i = 1; i <= n; ++i) set_identity_row(i, 1);
}

void SparseMatrix::transpose(const SparseMatrix& a) {
  resize(a.cols, a.rows);
  LVector lengths(rows);
  for_each_entry(a, [&](int, int j, double) {
    if (j > rows) bad_row();
    ++lengths[j];
  });
  for (int j = 1; j <= rows; ++j) row(j).resize(0, lengths[j]);
  for_each_entry(a, [&](int i, int j, double v) { row(j).push(i, v); });
}

void SparseMatrix::get_diagonal(DVector& y) const {
  y.resize(rows);
  for (int i = 1; i <= rows; ++i) y[i] = get(i, i);
}

bool SparseMatrix::get_column(DVector& y, int j) const {
  y.resize(rows);
  for (int i = 1; i <= rows; ++i) y[i] = get(i, j);
  return std::any_of(y.begin(), y.end(), [](double v) { return v != 0; });
}

void SparseMatrix::set_column(const DVector& x, int j) {
  for (int i = 1; i <= x.len; ++i)
    if (x[i] != 0) set(i, j, x[i]);
}

void SparseMatrix::extract_block(const SparseMatrix& a, int r0, int c0, int mr, int mc) {
  resize(mr, mc);
  clear();
  for_each_in_block(a, r0, c0, mr, mc, [&](int i, int j, double v) { row(i).push(j, v); });
}

void SparseMatrix::extract_dense_block(DMatrix& d, int r0, int c0, int mr, int mc) const {
  d.Resize(mr, mc);
  d.fill(0);
  for_each_in_block(*this, r0, c0, mr, mc, [&](int i, int j, double v) { d(i, j) = v; });
}

void SparseMatrix::extract_block_diagonal(SparseMatrix& out, const NVector& block_map) const {
  out.resize(rows, cols);
  out.clear();
  int before = 0;
  for (int size : block_map) {
    for_each_in_block(*this, before + 1, before + 1, size, size,
                      [&](int i, int j, double v) { out.row(before + i).push(before + j, v); });
    before += size;
  }
}

void SparseMatrix::split_off_block(SparseMatrix& block, int r0, int c0, int mr, int mc) {
  block.extract_block(*this, r0, c0, mr, mc);
  for (int i = 1; i <= mr; ++i)
    if (!block.row(i).empty())
      filter(row(r0 + i - 1), [&](int j, double) { return j < c0 || j >= c0 + mc; });
}

void SparseMatrix::to_dense(DMatrix& d, int parts) const {
  to_dense_parts(d, parts);
  d.transpose();
}

void SparseMatrix::to_dense_parts(DMatrix& d, int parts) const {
  d.Resize(rows, rows);
  d.fill(0);
  for_each_in_block(*this, 1, 1, rows, rows, [&](int i, int j, double v) {
    const int part = j > i ? MatrixPart::upper : j == i ? MatrixPart::diagonal : MatrixPart::lower;
    if (parts == MatrixPart::all || (parts & part)) d(i, j) = v;
  });
}

void SparseMatrix::to_compressed_rows(DVector& values, LVector& columns, LVector& starts) const {
  values.clear();
  columns.clear();
  starts.clear();
  for_each_entry(*this, [&](int i, int j, double v) {
    while (starts.len < i) starts.push(values.len + 1);
    if (v == 0) return;
    values.push(v);
    columns.push(j);
  });
  while (starts.len <= rows) starts.push(values.len + 1);
}

void SparseMatrix::from_compressed_rows(const DVector& values, const LVector& columns,
                                        const LVector& starts) {
  const int n = std::max(starts.len - 1, 0);
  resize(n, n);
  clear();
  for (int i = 1; i <= n; ++i)
    for (int k = starts[i]; k < starts[i + 1]; ++k) set(i, columns[k], values[k]);
}

void SparseMatrix::drop_small(double tol) {
  for (LDVector& entries : row_) filter(entries, [&](int, double v) { return std::abs(v) > tol; });
}

void SparseMatrix::drop_relative(const NVector& variable_of, const DVector& weights, double tol) {
  const auto weighted = [&](int j) { return variable_of[j] <= weights.len; };
  for (LDVector& entries : row_) {
    double squares = 0;
    for (int k = 1; k <= entries.len; ++k)
      if (weighted(entries.keys[k]))
        squares += std::pow(entries.values[k] * weights[variable_of[entries.keys[k]]], 2);
    const double floor = tol * std::sqrt(squares);
    filter(entries, [&](int j, double v) {
      return !weighted(j) || std::abs(v * weights[variable_of[j]]) > floor;
    });
  }
}

void SparseMatrix::copy_dropping(const SparseMatrix& a, double tol) {
  if (rows < a.rows) uncle("MATRIX SIZE MISMATCH");
  clear();
  for_each_entry(a, [&](int i, int j, double v) {
    if (std::abs(v) > tol) row(i).push(j, v);
  });
}

LPoint SparseMatrix::bandwidths() const {
  LPoint reach{0, 0};
  for (int i = 1; i <= rows; ++i) {
    const LDVector& entries = row(i);
    if (entries.empty()) continue;
    reach.x = std::max(reach.x, i - entries.keys[1]);
    reach.y = std::max(reach.y, entries.keys[entries.len] - i);
  }
  return reach;
}

}  // namespace quorvex
