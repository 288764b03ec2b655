// Sparse rows laid end to end, so that a product streams through memory.
#pragma once

#include <utility>
#include <vector>

#include "baselib/linalg/lane_block.h"
#include "baselib/linalg/sparse_matrix.h"
#include "baselib/runtime/worker_pool.h"

namespace quorvex {

/// Row i holds the entries starts[i] up to, not including, starts[i + 1]; all count from 1.
struct PackedMatrix {
  int rows = 0;
  int cols = 0;
  LVector starts;
  LVector columns;
  DVector values;

  /// Copies the entries of `a` for which keep(i, j, value) holds. A pool counts and copies rows
  /// on its threads, each row at the place that the counts before it fix.
  template <class Keep>
  void pack(const SparseMatrix& a, Keep keep, ServiceThreadVector* pool = nullptr) {
    for (int i = 1; i <= a.rows; ++i) {
      const LDVector& row = a.row(i);
      if (row.keys[row.len] > a.cols) column_out_of_range(row.keys[row.len], a.cols);
    }
    const bool worth_threads = a.rows >= kRowsWorthThreads;
    std::vector<int> kept(a.rows + 1);
    parallel_for_chunks(
        pool, a.rows, "PackedMatrix::pack",
        [&](int first, int last) {
          for (int i = first; i <= last; ++i) {
            const LDVector& row = a.row(i);
            for (int k = 1; k <= row.len; ++k) kept[i] += keep(i, row.keys[k], row.values[k]);
          }
        },
        worth_threads);
    std::int64_t count = 0;
    for (int i = 1; i <= a.rows; ++i) count += kept[i];
    allocate(a.rows, a.cols, count);
    int at = 1;
    for (int i = 1; i <= rows; ++i) at += std::exchange(kept[i], at);
    starts[rows + 1] = at;
    parallel_for_chunks(
        pool, rows, "PackedMatrix::pack",
        [&](int first, int last) {
          for (int i = first; i <= last; ++i) {
            const LDVector& row = a.row(i);
            int place = starts[i] = kept[i];
            for (int k = 1; k <= row.len; ++k) {
              if (!keep(i, row.keys[k], row.values[k])) continue;
              columns[place] = row.keys[k];
              values[place++] = row.values[k];
            }
          }
        },
        worth_threads);
  }
  /// Copies the nonzeros.
  void pack(const SparseMatrix& a, ServiceThreadVector* pool = nullptr);
  /// Copies the nonzeros of `a` when they stand where this matrix has its entries; else false, and
  /// the values are to be packed anew.
  bool refill(const SparseMatrix& a);
  /// Whether `a` has the shape that a refill needs.
  bool fits(const SparseMatrix& a) const { return a.rows > 0 && rows == a.rows && cols == a.cols; }
  /// The refill of row i alone, for a matrix that fits; different threads may refill different
  /// rows at once.
  bool refill_row(int i, const LDVector& row);
  /// Copies the entries of row i for which keep(i, j, value) holds into their places. The row is
  /// read no further than its first column j for which done(i, j) holds: no later entry may be
  /// kept. Returns the place in the row where the reading stopped (row.len + 1 at its end), or 0
  /// when the kept entries do not stand where this matrix has its own.
  template <class Keep, class Done>
  int refill_row(int i, const LDVector& row, Keep keep, Done done);
  void transpose(const PackedMatrix& a);
  /// Multiplies row i by s[i] and drops the entries that are zero.
  void scale_rows(const DVector& s);

  /// y = A x with sums in extended precision, to the same bits with any pool.
  void mv(DVector& y, const DVector& x, ServiceThreadVector* pool = nullptr) const;
  /// The same product for every lane, each lane's rows summed as a double and its error
  /// (`product_sum_add`): a lane can differ in its last bit from the lone product, never with the
  /// lanes beside it. A row beyond the range of a double, or with an infinite or NaN term, gives
  /// what the lone product gives.
  void mv(LaneBlock& y, const LaneBlock& x, ServiceThreadVector* pool = nullptr) const;

 private:
  /// Fewer rows are packed faster than the pool is called.
  static constexpr int kRowsWorthThreads = 20000;

  void allocate(int row_count, int column_count, std::int64_t entries);
  [[noreturn]] static void column_out_of_range(int column, int count);
};

/// A packed matrix with its transpose, which is made when first used: gathering along its rows
/// needs neither scratch nor a second pass, as scattering on several threads would.
class PackedOperator {
 public:
  void pack(const SparseMatrix& a, ServiceThreadVector* pool = nullptr) {
    if (!matrix_.refill(a)) matrix_.pack(a, pool);
    has_transpose_ = false;
  }
  /// Readies a refill from `a` row by row, as `PackedMatrix::refill_row` does it; false when `a`
  /// does not fit, and it is to be packed.
  bool begin_refill(const SparseMatrix& a) {
    has_transpose_ = false;
    return matrix_.fits(a);
  }
  bool refill_row(int i, const LDVector& row) { return matrix_.refill_row(i, row); }
  void mv(DVector& y, const DVector& x, ServiceThreadVector* pool) const { matrix_.mv(y, x, pool); }
  void mv(LaneBlock& y, const LaneBlock& x, ServiceThreadVector* pool) const {
    matrix_.mv(y, x, pool);
  }
  void mtv(DVector& y, const DVector& x, ServiceThreadVector* pool) {
    if (!has_transpose_) transpose_.transpose(matrix_);
    has_transpose_ = true;
    transpose_.mv(y, x, pool);
  }

 private:
  PackedMatrix matrix_;
  PackedMatrix transpose_;
  bool has_transpose_ = false;
};

template <class Keep, class Done>
int PackedMatrix::refill_row(int i, const LDVector& row, Keep keep, Done done) {
  if (row.keys[row.len] > cols) return 0;
  const int* column = columns.data;
  double* value = values.data;
  int at = starts.data[i];
  const int end = starts.data[i + 1];
  int k = 1;
  for (; k <= row.len && !done(i, row.keys[k]); ++k) {
    if (!keep(i, row.keys[k], row.values[k])) continue;
    if (at == end || column[at] != row.keys[k]) return 0;
    value[at++] = row.values[k];
  }
  return at == end ? k : 0;
}

}  // namespace quorvex
