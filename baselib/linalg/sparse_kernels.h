// What the sparse matrix's source files share.
#pragma once

#include <algorithm>
#include <vector>

#include "baselib/linalg/sparse_matrix.h"
#include "baselib/runtime/worker_pool.h"

namespace quorvex::sparse {

/// Calls visit(i, j, value) for every stored entry, row by row.
template <class Matrix, class Visit>
void for_each_entry(Matrix& a, Visit visit) {
  for (int i = 1; i <= a.rows; ++i) {
    auto& row = a.row(i);
    for (int k = 1; k <= row.len; ++k) visit(i, row.keys[k], row.values[k]);
  }
}

/// Calls body(first, last) for runs of the rows 1..n that together take each once, on the pool
/// when there are enough rows to repay it.
template <class Body>
void for_row_chunks(ServiceThreadVector* pool, int n, const char* job_name, Body body) {
  constexpr int kRowsWorthThreads = 2000;
  parallel_for_chunks(pool, n, job_name, body, n >= kRowsWorthThreads);
}

/// Calls visit(i) for the rows 1..n, on the pool when there are enough of them to repay it.
template <class Visit>
void for_each_row(ServiceThreadVector* pool, int n, const char* job_name, Visit visit) {
  for_row_chunks(pool, n, job_name, [&](int first, int last) {
    for (int i = first; i <= last; ++i) visit(i);
  });
}

/// Keeps, in order, the entries for which keep(column, value) holds.
template <class Keep>
void filter(LDVector& row, Keep keep) {
  int kept = 0;
  for (int k = 1; k <= row.len; ++k) {
    if (!keep(row.keys[k], row.values[k])) continue;
    row.keys[++kept] = row.keys[k];
    row.values[kept] = row.values[k];
  }
  row.len = kept;
}

/// Sums multiples of sparse rows at a cost that does not depend on the number of columns.
class RowAccumulator {
 public:
  void add(const LDVector& row, double weight) {
    if (row.len > 0 && row.keys[row.len] >= std::ssize(slots_))
      slots_.resize(row.keys[row.len] + 1);
    for (int k = 1; k <= row.len; ++k) {
      Slot& slot = slots_[row.keys[k]];
      if (!std::exchange(slot.used, true)) columns_.push_back(row.keys[k]);
      slot.sum += static_cast<long double>(weight) * row.values[k];
    }
  }
  /// The sum of the rows of b, weighted by the entries of `weights`.
  void add_product(const LDVector& weights, const SparseMatrix& b) {
    for (int k = 1; k <= weights.len && weights.keys[k] <= b.rows; ++k)
      add(b.row(weights.keys[k]), weights.values[k]);
  }
  /// Moves the sums into `out`, but for those of magnitude `drop` or less, and starts afresh.
  void take(LDVector& out, double drop = -1) {
    std::sort(columns_.begin(), columns_.end());
    out.resize(0, static_cast<int>(columns_.size()));
    for (int column : columns_) {
      const double sum = static_cast<double>(std::exchange(slots_[column], {}).sum);
      if (!(sum <= drop && -sum <= drop)) out.push(column, sum);
    }
    columns_.clear();
  }

 private:
  struct Slot {
    long double sum = 0;
    bool used = false;
  };
  std::vector<Slot> slots_;
  std::vector<int> columns_;
};

/// A progress display that lasts for a scope.
class Progress {
 public:
  Progress(const SparseMatrix& hooks, const char* title, int total)
      : hooks_(hooks), id_(hooks.progress_start(title, total)) {}
  ~Progress() { hooks_.progress_end(id_); }
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  void update(int count) const { hooks_.progress_update(id_, count); }
  /// Reports and polls at every 256th row.
  void at_row(int i) const {
    if (i % 256 != 0) return;
    update(i);
    hooks_.poll();
  }

 private:
  const SparseMatrix& hooks_;
  int id_;
};

}  // namespace quorvex::sparse
