// Products, sums, scalings, norms and symmetry.

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "baselib/linalg/sparse_kernels.h"
#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/trace.h"

namespace quorvex {

using sparse::for_each_entry;
using sparse::for_each_row;

namespace {

long double row_times(const LDVector& row, const DVector& x) {
  long double sum = 0;
  for (int k = 1; k <= row.len; ++k)
    sum += static_cast<long double>(row.values[k]) * x[row.keys[k]];
  return sum;
}

/// Row i times `N` vectors at once, each sum in the order of `row_times`; a few at a time, so that
/// the sums stay in registers.
template <int N>
void row_times_each(const LDVector& row, const DVector* const* xs, DVector* const* ys, int i) {
  long double sum[N] = {};
  for (int k = 1; k <= row.len; ++k) {
    const long double value = row.values[k];
    const int key = row.keys[k];
    for (int l = 0; l < N; ++l) sum[l] += value * xs[l]->data[key];
  }
  for (int l = 0; l < N; ++l) ys[l]->data[i] = static_cast<double>(sum[l]);
}

void scatter_rows(const SparseMatrix& a, int first, int last, DVector& y, const DVector& x,
                  double s) {
  for (int i = first; i <= last; ++i) {
    const LDVector& row = a.row(i);
    const double weight = s * x[i];
    for (int k = 1; k <= row.len; ++k) y[row.keys[k]] += row.values[k] * weight;
  }
}

/// Sets the length for an accumulating product; added elements are zero.
void lengthen(DVector& y, int n) {
  const int old = y.len;
  y.resize(n);
  for (int i = old + 1; i <= n; ++i) y[i] = 0;
}

bool agree(const char* product, const DVector& y, const DVector& expected) {
  require_length(y, expected.len);
  const double norm = std::sqrt(y.selfdot()), tolerance = 1e-10 * norm / std::sqrt(y.len);
  const auto close = [&](double a, double b) { return std::abs(a - b) <= tolerance; };
  if (std::equal(y.begin(), y.end(), expected.begin(), close)) return true;
  FILE* out = thread_context().out;
  print_to(out, "%s Mismatch RMS %g::%g\n", product, norm, std::sqrt(expected.selfdot()));
  for (int i = 1; i <= y.len; ++i)
    print_to(out, " %d %18.12g :: %18.12g%s\n", i, y[i], expected[i],
             close(y[i], expected[i]) ? "" : " *");
  return false;
}

/// Four trials of passes(A q, A' q - A q).
template <class Judge>
bool random_symmetry_test(const SparseMatrix& a, DVectorPool& vectors, ServiceThreadVector* pool,
                          Judge passes) {
  const auto q = vectors.lease(a.rows), p = vectors.lease(a.rows), r = vectors.lease(a.rows);
  for (int trial = 0; trial < 4; ++trial) {
    q->random_fill(-1, 1);
    a.mv(*p, *q, pool);
    a.mtv_auto(*r, *q, pool, vectors);
    r->sub(*p);
    if (!passes(*p, *r)) return false;
  }
  return true;
}

void require_abt_shapes(const SparseMatrix& a, const SparseMatrix& b) {
  const auto check = [](const SparseMatrix& m, int limit) {
    for (int i = 1; i <= m.rows; ++i)
      if (m.row(i).keys[m.row(i).len] > limit) uncle("MATRIX SIZE MISMATCH");
  };
  check(a, b.rows);
  check(b, a.rows);
}

}  // namespace

void require_length(const DVector& x, int expected) {
  if (x.len == expected) return;
  constexpr char kMessage[] = "VECTOR LENGTH ERROR";
  print_to(thread_context().out, "%s %d :: %d\n", kMessage, x.len, expected);
  uncle(kMessage);
}

void SparseMatrix::mv(DVector& y, const DVector& x, Pool* pool) const {
  y.resize(rows);
  if (rows == 0) return;
  require_length(x, cols);
  for_each_row(pool, rows, "SparseMatrix::mvthread",
               [&](int i) { y[i] = static_cast<double>(row_times(row(i), x)); });
}

void SparseMatrix::mv_each(std::span<DVector* const> ys, std::span<const DVector* const> xs,
                           Pool* pool) const {
  if (ys.size() != xs.size())
    length_error(static_cast<int>(ys.size()), static_cast<int>(xs.size()), "SparseMatrix::mv_each");
  for (DVector* y : ys) y->resize(rows);
  if (rows == 0) return;
  for (const DVector* x : xs) require_length(*x, cols);
  for_each_row(pool, rows, "SparseMatrix::mvthread", [&](int i) {
    const LDVector& entries = row(i);
    std::size_t l = 0;
    for (; l + 4 <= xs.size(); l += 4) row_times_each<4>(entries, &xs[l], &ys[l], i);
    switch (xs.size() - l) {
      case 3: row_times_each<3>(entries, &xs[l], &ys[l], i); break;
      case 2: row_times_each<2>(entries, &xs[l], &ys[l], i); break;
      case 1: row_times_each<1>(entries, &xs[l], &ys[l], i); break;
    }
  });
}

void SparseMatrix::mv_add_scaled(DVector& y, const DVector& x, double s) const {
  require_length(x, cols);
  lengthen(y, rows);
  for (int i = 1; i <= rows; ++i) y[i] = static_cast<double>(y[i] + s * row_times(row(i), x));
}

void SparseMatrix::mv_scaled(DVector& y, const DVector& x, double s) const {
  y.clear();
  mv_add_scaled(y, x, s);
}

void SparseMatrix::mv_offdiag(DVector& y, const DVector& x) const {
  require_length(x, cols);
  y.resize(rows);
  for (int i = 1; i <= rows; ++i) {
    const LDVector& entries = row(i);
    long double sum = 0;
    for (int k = 1; k <= entries.len; ++k)
      if (entries.keys[k] != i)
        sum += static_cast<long double>(entries.values[k]) * x[entries.keys[k]];
    y[i] = static_cast<double>(sum);
  }
}

void SparseMatrix::mtv_add_scaled(DVector& y, const DVector& x, double s) const {
  require_length(x, rows);
  lengthen(y, cols);
  scatter_rows(*this, 1, rows, y, x, s);
}

void SparseMatrix::mtv_scaled(DVector& y, const DVector& x, double s) const {
  y.clear();
  mtv_add_scaled(y, x, s);
}

void SparseMatrix::mtv_auto(DVector& y, const DVector& x, Pool* pool, DVectorPool& vectors) const {
  if (worker_count(pool) == 1) return mtv(y, x);
  require_length(x, rows);
  y.resize(cols);
  std::vector<DVectorPool::Lease> shares;
  for (int worker = 2; worker <= pool->count(); ++worker) shares.push_back(vectors.lease(cols));
  pool->service(rows, "SparseMatrix::mtvthread", [&](int first, int last, int worker) {
    DVector& target = worker == 1 ? y : *shares[worker - 2];
    target.fill(0);
    scatter_rows(*this, first, last, target, x, 1);
  });
  for (const auto& share : shares) y.add(*share, pool);
}

bool SparseMatrix::check_mv(const DVector& y, const DVector& x) const {
  DVector product;
  mv(product, x);
  return agree("MV", y, product);
}

bool SparseMatrix::check_mtv(const DVector& y, const DVector& x) const {
  DVector product;
  mtv(product, x);
  return agree("MTV", y, product);
}

void SparseMatrix::mv_sparse(LDVector& out, const LDVector& v, double tol) const {
  out.clear();
  for (int i = 1; i <= rows; ++i) {
    const double sum = static_cast<double>(row(i).sparse_dot(v, rows));
    if (std::abs(sum) > tol) out.push(i, sum);
  }
}

void SparseMatrix::mv_sparse_dense(DVector& y, const LDVector& v) const {
  y.resize(rows);
  for (int i = 1; i <= rows; ++i) y[i] = static_cast<double>(row(i).sparse_dot(v, rows));
}

long double SparseMatrix::rowdot(int r, int other, int limit) const {
  if (int at = 0; !row(r).seek(limit, &at)) {
    at = std::min(at + 1, row(r).len);
    print_to(thread_context().out, "NO ROWDOT ELEMENT, LISTI=%d, COL=%d, LIM=%d\n", at,
             row(r).keys[at], limit);
    throw RTException("NO ROWDOT ELEMENT", stop_exec);
  }
  return row(r).sparse_dot(row(other), limit - 1);
}

void SparseMatrix::copy_rows_scaled(const SparseMatrix& b, double x, Pool* pool) {
  resize(b.rows, b.cols, b.row_capacity());
  for_each_row(pool, rows, x == 1 ? "SparseMatrix::copythread" : "SparseMatrix::copywthread",
               [&](int i) {
                 LDVector& entries = row(i);
                 entries = b.row(i);
                 if (x != 1)
                   for (int k = 1; k <= entries.len; ++k) entries.values[k] *= x;
               });
}

void SparseMatrix::combine(const char* operation, double own_weight, const SparseMatrix& b,
                           double b_weight, Pool* pool) {
  if (rows != b.rows) {
    print_to(thread_context().out, "%s SparseMatrix DEST.LENGTH=%d SRC.LENGTH=%d\n", operation,
             rows, b.rows);
    uncle("MATRIX SIZE MISMATCH");
  }
  for_each_row(pool, rows, "SparseMatrix::addthread", [&](int i) {
    LDVector& own = row(i);
    const LDVector& other = b.row(i);
    for (int k = 1, at = 0; k <= other.len; ++k)
      if (!own.seek(other.keys[k], &at)) at = own.insert_at(at + 1, other.keys[k], 0);
    for (int at = 1, k = 1; at <= own.len; ++at) {
      const bool shared = k <= other.len && other.keys[k] == own.keys[at];
      own.values[at] = own_weight * own.values[at] + (shared ? b_weight * other.values[k++] : 0);
    }
  });
}

void SparseMatrix::row_scale(const DVector& s, Pool* pool) {
  if (s.len < rows) require_length(s, rows);
  for_each_row(pool, rows, "SparseMatrix::rowscalethread", [&](int i) {
    LDVector& entries = row(i);
    for (int k = 1; k <= entries.len; ++k) entries.values[k] *= s[i];
  });
}

void SparseMatrix::column_scale(const DVector& s, Pool* pool) {
  if (rows > 0 && s.len < cols) require_length(s, cols);
  for_each_row(pool, rows, "SparseMatrix::columnscalethread", [&](int i) {
    LDVector& entries = row(i);
    for (int k = 1; k <= entries.len; ++k) entries.values[k] *= s[entries.keys[k]];
  });
}

void SparseMatrix::scale(const DVector& row_factors, const DVector& column_factors, Pool* pool,
                         RowVisitor* also) {
  if (row_factors.len < rows) require_length(row_factors, rows);
  if (rows > 0 && column_factors.len < cols) require_length(column_factors, cols);
  for_each_row(pool, rows, "SparseMatrix::scalethread", [&](int i) {
    LDVector& entries = row(i);
    const double by_row = row_factors[i];
    for (int k = 1; k <= entries.len; ++k)
      entries.values[k] = entries.values[k] * by_row * column_factors[entries.keys[k]];
    if (also) also->visit(i, entries);
  });
}

void SparseMatrix::copy_scaled(const SparseMatrix& b, const DVector& row_factors,
                               const DVector& column_factors, Pool* pool, RowVisitor* also) {
  if (row_factors.len < b.rows) require_length(row_factors, b.rows);
  if (b.rows > 0 && column_factors.len < b.cols) require_length(column_factors, b.cols);
  resize(b.rows, b.cols, b.row_capacity());
  for_each_row(pool, rows, "SparseMatrix::scalethread", [&](int i) {
    const LDVector& from = b.row(i);
    LDVector& to = row(i);
    to.resize(from.len, to.cap < from.len ? from.cap : 0);
    const double by_row = row_factors[i];
    const int* __restrict key = from.keys;
    const double* __restrict value = from.values;
    int* __restrict to_key = to.keys;
    double* __restrict to_value = to.values;
    for (int k = 1, n = from.len; k <= n; ++k) {
      to_key[k] = key[k];
      to_value[k] = value[k] * by_row * column_factors[key[k]];
    }
    if (also) also->visit(i, to);
  });
}

void SparseMatrix::row_unscale(const DVector& s) { row_scale(DVector().set_reciprocal(s)); }
void SparseMatrix::column_unscale(const DVector& s) { column_scale(DVector().set_reciprocal(s)); }

void scale_dense_rows(double* block, const DVector& s, int width, int count) {
  for (int i = 0; i < count; ++i)
    for (int j = 1; j <= width; ++j) *block++ *= s[j];
}

void SparseMatrix::mm(const SparseMatrix& a, const SparseMatrix& b, Pool* pool) {
  TraceScope trace{"SparseMatrix::mm"};
  resize(a.rows, b.cols);
  parallel_for(pool, rows, "SparseMatrix::mmthread", [&](int first, int last, int) {
    cprint("MM(%d,%d)\n", first, last);
    sparse::RowAccumulator sums;
    for (int i = first; i <= last; ++i) {
      sums.add_product(a.row(i), b);
      sums.take(row(i), 0);
    }
  });
}

void SparseMatrix::mm_dense(DMatrix& d, const DMatrix& b) const {
  d.Resize(b.rows, b.cols);
  d.fill(0);
  for (int i = 1; i <= std::min(rows, b.rows); ++i) {
    const LDVector& entries = row(i);
    for (int j = 1; j <= b.cols; ++j) {
      long double sum = 0;
      for (int k = 1; k <= entries.len && entries.keys[k] <= b.rows; ++k)
        sum += static_cast<long double>(entries.values[k]) * b(entries.keys[k], j);
      d(i, j) = static_cast<double>(sum);
    }
  }
}

namespace {

void multiply_by_transpose(SparseMatrix& out, const SparseMatrix& a, const SparseMatrix& b) {
  SparseMatrix bt;
  bt.transpose(b);
  out.resize(a.rows, b.rows);
  sparse::RowAccumulator sums;
  for (int i = 1; i <= a.rows; ++i) {
    sums.add_product(a.row(i), bt);
    sums.take(out.row(i));
  }
}

}  // namespace

void SparseMatrix::multiply_abt(const SparseMatrix& a, const SparseMatrix& b) {
  require_abt_shapes(a, b);
  multiply_by_transpose(*this, a, b);
}

void SparseMatrix::pattern_abt(const SparseMatrix& a, const SparseMatrix& b) {
  multiply_abt(a, b);
  fill(0);
}

void SparseMatrix::multiply_aat(const SparseMatrix& a) { multiply_by_transpose(*this, a, a); }

void SparseMatrix::pattern_aat(const SparseMatrix& a, bool keep_values) {
  multiply_aat(a);
  for_each_entry(*this, [&](int i, int j, double& v) { v = keep_values ? a.get(i, j) : 0; });
}

double SparseMatrix::norm_inf() const {
  double largest = 0;
  for (int i = 1; i <= rows; ++i) largest = std::max(largest, row(i).sum_abs());
  return largest;
}

double SparseMatrix::row_norm2(int r, int limit) const {
  const LDVector& entries = row(r);
  long double sum = 0;
  for (int k = 1; k <= entries.len && (limit == 0 || entries.keys[k] < limit); ++k)
    sum += static_cast<long double>(entries.values[k]) * entries.values[k];
  return static_cast<double>(sum);
}

void SparseMatrix::column_norms2(DVector& d) const {
  d.resize(cols);
  d.fill(0);
  for_each_entry(*this, [&](int, int j, double v) { d[j] += v * v; });
}

bool SparseMatrix::check_symmetry(int first, int count, double tol, Pool* pool) const {
  TraceScope trace{"SparseMatrix::check_symmetry"};
  first = std::max(first, 1);
  const int last = count == 0 ? rows : std::min(first + count - 1, rows);
  std::atomic<bool> symmetric = true;
  // Rows are taken in order, so the place in a row of the column of the row being checked only
  // moves on: each row keeps a cursor, at its first entry in a column from i on, or else its last.
  const auto mirrored = [&](int i, std::vector<int>& cursor) {
    const LDVector& entries = row(i);
    const double allowed = tol * std::sqrt(row_norm2(i));
    for (int k = 1; k <= entries.len && entries.keys[k] <= last; ++k) {
      const int j = entries.keys[k];
      const LDVector& other = row(j);
      if (other.empty()) return false;
      int at = std::max(cursor[j], 1);
      while (at < other.len && other.keys[at] < i) ++at;
      cursor[j] = at;
      const double mirror = other.keys[at] == i ? other.values[at] : 0;
      if (std::abs(entries.values[k] - mirror) > allowed) return false;
    }
    return true;
  };
  const int n = std::max(last - first + 1, 0);
  sparse::for_row_chunks(pool, n, "SparseMatrix::check_symmetry", [&](int from, int to) {
    std::vector<int> cursor(rows + 1, 0);
    for (int i = first - 1 + from; i <= first - 1 + to; ++i)
      if (!symmetric.load(std::memory_order_relaxed) || !mirrored(i, cursor)) {
        symmetric = false;
        return;
      }
  });
  return symmetric;
}

bool SparseMatrix::is_symmetric(DVectorPool& vectors, Pool* pool, double tol) const {
  return random_symmetry_test(*this, vectors, pool, [&](const DVector& p, const DVector& r) {
    return r.selfdot() <= tol * tol * p.selfdot();
  });
}

bool SparseMatrix::is_symmetric_by_variable(DVectorPool& vectors, int variable_count,
                                            const NVector& unknowns, const NVector2& variables,
                                            const LVector* order, double tol, Pool* pool) const {
  return random_symmetry_test(*this, vectors, pool, [&](const DVector& p, const DVector& r) {
    DVector excess(variable_count);
    for (int k = 1, i = 1; k <= unknowns.len; ++k) {
      const int node = order ? (*order)[k] : k;
      for (int j = 1; j <= unknowns[node]; ++j, ++i)
        excess[variables[node][j]] += r[i] * r[i] - tol * tol * p[i] * p[i];
    }
    return std::all_of(excess.begin(), excess.end(), [](double e) { return e <= 0; });
  });
}

void SparseMatrix::split_symmetric(SparseMatrix& skew) {
  TraceScope trace{"SparseMatrix::split_symmetric"};
  skew.transpose(*this);
  skew.combine("SUB", -0.5, *this, 0.5, nullptr);
  // Through the mirror, so that both halves hold the same bits.
  for (int i = 1; i <= rows; ++i) {
    const LDVector& pattern = skew.row(i);
    for (int k = 1; k <= pattern.len && pattern.keys[k] < i; ++k) {
      const int j = pattern.keys[k];
      const double mean = (get(i, j) + get(j, i)) * 0.5;
      entry(i, j) = mean;
      entry(j, i) = mean;
    }
  }
}

void SparseMatrix::symmetrize() {
  for_each_entry(*this, [&](int i, int j, double& v) {
    if (j < i) set(j, i, v = (v + get(j, i)) / 2);
  });
}

void SparseMatrix::mirror_lower() {
  for_each_entry(*this, [&](int i, int j, double v) {
    if (j < i) set(j, i, v);
  });
}

}  // namespace quorvex
