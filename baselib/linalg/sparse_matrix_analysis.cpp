// Symbolic fill-in, renumbering and the dominant eigenvalue.

#include <cmath>

#include "baselib/linalg/sparse_kernels.h"
#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/trace.h"
#include "baselib/vectors/random.h"

namespace quorvex {
namespace {

constexpr char kFillTitle[] = "Matrix Fill-in";

/// The mean number of a row's neighbours; with `weighted` the near ones count most.
double barycentre(const LDVector& row, int i, bool weighted) {
  if (row.empty()) uncle("UNLINKED NODE");
  double moment = 0, mass = 0;
  for (int k = 1; k <= row.len; ++k) {
    const int j = row.keys[k];
    const double weight = weighted && j != i ? 1.0 / std::abs(i - j) : 1;
    moment += weight * j;
    mass += weight;
  }
  return moment / mass;
}

}  // namespace

void SparseMatrix::fill_pattern(const SparseMatrix& source) {
  TraceScope trace{"SparseMatrix::fill_pattern"};
  const sparse::Progress progress(*this, kFillTitle, source.rows);
  copy_rows(source);
  for (int i = 1; i <= rows; ++i) {
    progress.at_row(i);
    if (row(i).empty()) continue;
    const int first = row(i).keys[1];
    for (int k = first; k < i; ++k) {
      const LDVector& above = row(k);
      const int reach = source.row(k).keys[source.row(k).len];
      for (int at = 1; at <= above.len && above.keys[at] <= reach; ++at)
        if (above.keys[at] >= first) entry(i, above.keys[at]);
    }
  }
}

void SparseMatrix::fill_levels(const SparseMatrix& source, int level) {
  TraceScope trace{"SparseMatrix::fill_levels"};
  const sparse::Progress progress(*this, kFillTitle, source.rows);
  copy_rows(source);
  // Holds the level of each entry of this matrix; an entry of a higher level breeds none below it.
  SparseMatrix levels;
  levels.copy_pattern(source);
  for (int i = 1, end = 0; i <= rows; ++i) {
    progress.at_row(i);
    const LDVector& own = levels.row(i);
    if (own.empty()) continue;
    end = std::max(end, own.keys[own.len]);
    for (int j = own.keys[1]; j <= end; ++j) {
      double best = level + 1, above;
      if (levels.get_at(i, j, above)) continue;
      for (int at = 1; at <= own.len && own.keys[at] < i; ++at)
        if (levels.get_at(own.keys[at], j, above))
          best = std::min(best, std::max(above, own.values[at]) + 1);
      if (best > level) continue;
      levels.set(i, j, best);
      set(i, j, 0);
    }
  }
}

void SparseMatrix::reorder_nodes(LVector& perm, LVector& inverse, bool weighted) {
  TraceScope trace{"SparseMatrix::reorder_nodes"};
  const int least_sweeps = weighted ? 51 : 21;
  DVector position(rows);
  LVector order, renumbered(rows);
  Vector<LDVector, "SparseMatrix"> moved(rows);
  perm.resize(rows);
  inverse.resize(rows);
  for (int i = 1; i <= rows; ++i) perm[i] = inverse[i] = i;

  double previous = 1e300;
  for (int sweep = 1;; ++sweep) {
    double shift = 0;
    for (int i = 1; i <= rows; ++i) {
      position[i] = barycentre(row(i), i, weighted);
      shift += std::abs(position[i] - i);
    }
    poll();
    position.sort_index(order);
    for (int i = 1; i <= rows; ++i) {
      renumbered[order[i]] = i;
      moved[i] = std::move(row(order[i]));
    }
    std::swap(row_, moved);
    sparse::for_each_entry(*this, [&](int, int& j, double) { j = renumbered[j]; });
    for (int old = 1; old <= rows; ++old) perm[inverse[old] = renumbered[inverse[old]]] = old;
    if (sweep < least_sweeps) continue;
    if (shift >= 0.99 * previous) break;
    previous = shift;
  }
  for (LDVector& entries : row_) entries.sort();
}

double SparseMatrix::big_eigen(DVectorPool& vectors, bool normal, DVector* out, double amplitude,
                               double start, double tol) const {
  TraceScope trace{"SparseMatrix::big_eigen"};
  constexpr int kMaxRounds = 101;
  const auto p = vectors.lease(rows), q = vectors.lease(rows), r = vectors.lease(rows);
  for (int i = 1; i <= rows; ++i)
    (*p)[i] = amplitude != 0 ? ranf() * amplitude + start : i % 2 ? start : -start;
  const auto multiply = [&] {
    mv(normal ? *r : *q, *p);
    if (normal) mtv(*q, *r);
  };

  double lambda = 1;
  try {
    for (int round = 0; round < kMaxRounds; ++round) {
      const double h = p->selfdot();
      if (h == 0) return 0;
      multiply();
      const double previous = std::exchange(lambda, p->dot(*q) / h);
      p->assign_scaled(*q, 1 / std::sqrt(h));
      if (std::abs(lambda - previous) <= std::abs(lambda) * tol) break;
    }
  } catch (const RTException&) {
    print_to(thread_context().out, "CAUGHT EXCEPTION IN BIG_EIGEN. RETURN R1=%g\n", lambda);
    return lambda;
  }
  if (normal) lambda = std::copysign(std::sqrt(lambda), q->dot(*r));
  if (out) {
    multiply();
    out->quot(*q, *p);
    if (normal) out->sqrt();
  }
  return lambda;
}

}  // namespace quorvex
