#include "baselib/linalg/packed_matrix.h"

#include "baselib/runtime/errors.h"
#include "baselib/runtime/worker_pool.h"

namespace quorvex {
namespace {

/// Below this a product takes less time than calling the pool.
constexpr int kEntriesWorthThreads = 30000;

}  // namespace

void PackedMatrix::column_out_of_range(int column, int count) {
  index_error_in(column, count, "SparseMatrix");
}

void PackedMatrix::allocate(int row_count, int column_count, std::int64_t entries) {
  const int count = static_cast<int>(std::min<std::int64_t>(entries, INT32_MAX));
  rows = row_count;
  cols = column_count;
  starts.resize(rows + 1);
  columns.resize(count);
  values.resize(count);
}

void PackedMatrix::pack(const SparseMatrix& a) {
  pack(a, [](int, int, double value) { return value != 0; });
}

void PackedMatrix::transpose(const PackedMatrix& a) {
  allocate(a.cols, a.rows, a.values.len);
  // Each start begins at its row's end and is counted down as the row fills from the back.
  starts.fill(0);
  for (int column : a.columns) ++starts[column];
  for (int j = 1, end = 1; j <= rows + 1; ++j) starts[j] = end += starts[j];
  for (int i = a.rows; i >= 1; --i) {
    for (int k = a.starts[i]; k < a.starts[i + 1]; ++k) {
      const int at = --starts[a.columns[k]];
      columns[at] = i;
      values[at] = a.values[k];
    }
  }
}

void PackedMatrix::scale_rows(const DVector& s) {
  int kept = 0;
  for (int i = 1; i <= rows; ++i) {
    for (int k = std::exchange(starts[i], kept + 1); k < starts[i + 1]; ++k) {
      if (values[k] == 0) continue;
      columns[++kept] = columns[k];
      values[kept] = values[k] * s[i];
    }
  }
  starts[rows + 1] = kept + 1;
  columns.len = values.len = kept;
}

void PackedMatrix::mv(DVector& y, const DVector& x, ServiceThreadVector* pool) const {
  require_length(x, cols);
  y.resize(rows);
  const auto multiply = [start = starts.data, column = columns.data, value = values.data,
                         in = x.data, out = y.data](int first, int last, int) {
    for (int i = first; i <= last; ++i) {
      // Two sums, because an extended addition takes several cycles to give its result.
      long double even = 0, odd = 0;
      std::ptrdiff_t k = start[i];
      const std::ptrdiff_t end = start[i + 1];
      for (; k + 1 < end; k += 2) {
        even += static_cast<long double>(value[k]) * in[column[k]];
        odd += static_cast<long double>(value[k + 1]) * in[column[k + 1]];
      }
      if (k < end) even += static_cast<long double>(value[k]) * in[column[k]];
      out[i] = static_cast<double>(even + odd);
    }
  };
  parallel_for(pool, rows, "SparseMatrix::mvthread", multiply, values.len >= kEntriesWorthThreads);
}

}  // namespace quorvex
