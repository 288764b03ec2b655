// Sizing and loading the global system.

#include "engine/assembly/master_matrix.h"

#include "baselib/runtime/trace.h"

namespace quorvex {
namespace {

/// Adds to the entries that the row has, in one pass; a second, from the end, merges in the others.
void add_sorted(LDVector& row, const MatrixLoads::Row& load) {
  int missing = 0;
  for (int j = 0, at = 1; j < load.count; ++j) {
    while (at <= row.len && row.keys[at] < load.columns[j]) ++at;
    if (at <= row.len && row.keys[at] == load.columns[j])
      row.values[at] += load.values[j];
    else
      missing += load.values[j] != 0;
  }
  if (missing == 0) return;

  int from = row.len, to = from + missing;
  row.resize(to, to > row.capacity() ? to + to / 2 + 1 : 0);
  for (int j = load.count - 1; to > from; --j) {
    for (; from > 0 && row.keys[from] > load.columns[j]; --from, --to) {
      row.keys[to] = row.keys[from];
      row.values[to] = row.values[from];
    }
    if (load.values[j] == 0 || (from > 0 && row.keys[from] == load.columns[j])) continue;
    row.keys[to] = load.columns[j];
    row.values[to--] = load.values[j];
  }
}

}  // namespace

void MasterMatrix::mapped(Unknowns numbering, bool same_mesh) {
  TraceScope trace{"MasterMatrix::mapped"};
  const bool same = same_mesh && numbering.nI == nI && numbering.variable_list == variable_list &&
                    numbering.coefficient_list == coefficient_list;
  static_cast<Unknowns&>(*this) = std::move(numbering);
  system.resize(nT, nT);
  if (!same) system.clear();
  for (DVector* vector : {&rhs, &u}) {
    vector->resize(nT);
    vector->fill(0);
  }
  dense_rows_.resize(nG + nK);
  clear_values();
}

void MasterMatrix::clear_values() {
  system.fill(0);
  for (DVector& row : dense_rows_) row.clear();
  reduced = symmetric = symmetrized_ = false;
  mark_changed();
}

void MasterMatrix::clear_rhs() {
  rhs.fill(0);
  boundary_failed_ = false;
}

void MasterMatrix::load(std::span<const MatrixLoads* const> batches) {
  // Every worker reads all blocks and adds the rows that are its own, so nothing needs a lock.
  constexpr int kRowsPerStripe = 32;
  constexpr std::size_t kFewestForThreads = 8;
  const unsigned workers = batches.size() >= kFewestForThreads ? worker_count(job_.pool) : 1;
  const auto add_own_rows = [&](int, int, unsigned worker) {
    for (const MatrixLoads* loads : batches)
      loads->for_each_row([&](const MatrixLoads::Row& load) {
        if (workers > 1 && load.index / kRowsPerStripe % workers != worker - 1) return;
        if (load.index <= nM) return add_sorted(system.row(load.index), load);
        // These rows can reach every unknown: sorted insertion would be quadratic.
        DVector& dense = dense_rows_[load.index - nM];
        if (dense.empty()) dense.create(nT);
        for (int j = 0; j < load.count; ++j) dense[load.columns[j]] += load.values[j];
      });
  };
  parallel_for(workers > 1 ? job_.pool : nullptr, workers, "MasterMatrix::load", add_own_rows);
}

void MasterMatrix::finish_loads() {
  for (int i = nM + 1; i <= nT; ++i) {
    const DVector& dense = dense_rows_[i - nM];
    system.row(i).clear();
    for (int j = 1; j <= dense.size(); ++j) {
      if (dense[j] == 0) continue;
      system.row(i).push(j, dense[j]);
      if (i > k_start() && j <= nI) system.add(j, i, dense[j]);
    }
    system.add(i, i, 0);  // the factorisations expect a diagonal entry
  }
}

void MasterMatrix::subtract_reactions(const DVector& multipliers) {
  for (int k = 1; k <= nK; ++k) {
    const DVector& column = dense_rows_[nG + k];
    for (int i = 1; i <= nI && !column.empty(); ++i) rhs[i] -= column[i] * multipliers[k];
  }
}

}  // namespace quorvex
