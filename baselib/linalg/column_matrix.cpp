#include "baselib/linalg/column_matrix.h"

#include <algorithm>
#include <cmath>

#include "baselib/runtime/trace.h"
#include "baselib/runtime/worker_pool.h"

namespace quorvex {
namespace {

/// Steps applied to a column while it is in the cache; also the steps per pool job.
constexpr int kPanelWidth = 32;

/// y[0..n) += a x[0..n). Unrolled so that it is vectorised at every optimisation level in use.
void add_scaled(int n, const double* __restrict x, double* __restrict y, double a) {
  for (; n >= 4; n -= 4, x += 4, y += 4) {
    y[0] += a * x[0];
    y[1] += a * x[1];
    y[2] += a * x[2];
    y[3] += a * x[3];
  }
  for (int i = 0; i < n; ++i) y[i] += a * x[i];
}

}  // namespace

void daxpy(int n, const double* x, double* y, double a) { add_scaled(n, x + 1, y + 1, a); }

void DColMatrix::daxpy(int n, const double* x, double* y, double a, ServiceThreadVector* pool) {
  parallel_for(pool, n, "DColMatrix::daxpy", [&](int first, int last, int) {
    add_scaled(last - first + 1, x + first, y + first, a);
  });
}

int DColMatrix::pivot_row(int j) const {
  const auto column = data[j];
  const auto smaller = [](double x, double y) { return std::abs(x) < std::abs(y); };
  return int(std::max_element(&column[j], column.end(), smaller) - column.begin()) + 1;
}

void DColMatrix::eliminate(double* column, int first, int last, const LVector& pivots) const {
  for (int k = first; k <= last; ++k) {
    std::swap(column[k - 1], column[pivots[k] - 1]);
    // Most entries of a finite-element matrix are zero.
    if (column[k - 1] != 0) add_scaled(order() - k, data.row(k) + k, column + k, column[k - 1]);
  }
}

int DColMatrix::factor(LVector& pivots) {
  TraceScope trace{"DColMatrix::factor"};
  const int n = order();
  if (data.cols != n) storage::dimension_error();
  if (pivots.len != n) pivots.resize(n);
  int zero_pivot = 0;
  for (int first = 1; first <= n; first += kPanelWidth) {
    const int last = std::min(n, first + kPanelWidth - 1);
    for (int k = first; k <= last; ++k) {
      const auto column = data[k];
      eliminate(column.begin(), first, k - 1, pivots);
      pivots[k] = pivot_row(k);
      std::swap(column[k], column[pivots[k]]);
      if (column[k] == 0) {
        zero_pivot = k;
        continue;
      }
      const double scale = -1 / column[k];
      for (int i = k + 1; i <= n; ++i) column[i] *= scale;
    }
    const auto update = [&](int from, int to, int) {
      for (int j = last + from; j <= last + to; ++j) eliminate(data.row(j), first, last, pivots);
    };
    parallel_for(pool_, n - last, "DColMatrix::daxpy", update, n - last > thread_threshold);
  }
  return zero_pivot;
}

int DColMatrix::back_solve(DVector& b, const LVector& pivots) const {
  if (b.len < order() || pivots.len < order()) storage::dimension_error();
  eliminate(b.begin(), 1, order(), pivots);
  for (int k = order(); k >= 1; --k) {
    b[k] /= data(k, k);
    add_scaled(k - 1, data.row(k), b.begin(), -b[k]);
  }
  return 0;
}

int DColMatrix::solve(DVector& b, LVector& pivots) {
  const int zero_pivot = factor(pivots);
  return zero_pivot != 0 ? zero_pivot : back_solve(b, pivots);
}

void DColMatrix::print(FILE* file, const char* title, int digits, int per_block) const {
  TableLayout layout = data.layout();
  std::swap(layout.rows, layout.cols);
  std::swap(layout.row_stride, layout.column_stride);
  layout.print_blocks(file, title, digits, per_block);
}

}  // namespace quorvex
