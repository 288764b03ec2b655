#include "baselib/linalg/triangular_factors.h"

#include <array>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <queue>
#include <utility>
#include <vector>

#include "baselib/linalg/sparse_kernels.h"
#include "baselib/runtime/trace.h"
#include "baselib/runtime/wide_vectors.h"

namespace quorvex {
namespace {

constexpr double kDiagonalBoost = 1.01;
constexpr char kFactoringTitle[] = "Factoring";
/// Fill that is dropped still feeds the rest of its column, dying away from row to row. Following
/// it no further than this, relative to the column, keeps the work per column bounded.
constexpr double kNegligibleFill = 1e-10;

constexpr auto below_diagonal = [](int i, int j, double) { return j < i; };
constexpr auto above_diagonal = [](int i, int j, double) { return j > i; };
/// Columns ascend along a row, so nothing left of the diagonal comes after it.
constexpr auto past_lower = [](int i, int j) { return j >= i; };
constexpr double kNoDiagonal = std::numeric_limits<double>::quiet_NaN();

bool usable(double inverse_pivot) { return std::isfinite(inverse_pivot) && inverse_pivot != 0; }

/// One column of the incomplete LU factorisation, held densely while it is eliminated.
class CroutColumn {
 public:
  explicit CroutColumn(int n) : values_(n + 1), touched_(n + 1) {}

  /// The matrices hold the columns of the triangles as their rows. Column c turns from that of the
  /// matrix into that of the factors; returns its pivot.
  double eliminate(int c, double diagonal, PackedMatrix& l, PackedMatrix& u) {
    column_ = c;
    at(c) = diagonal;
    double largest = std::abs(diagonal);
    for (const PackedMatrix* part : {&u, &l}) {
      for (int k = part->starts[c]; k < part->starts[c + 1]; ++k) {
        at(part->columns[k]) = part->values[k];
        largest = std::max(largest, std::abs(part->values[k]));
      }
    }

    for (int stored = u.starts[c]; !pending_.empty();) {
      const int m = pending_.top();
      pending_.pop();
      const double w = values_[m];
      if (stored < u.starts[c + 1] && u.columns[stored] == m)
        u.values[stored++] = w;
      else if (std::abs(w) <= kNegligibleFill * largest)
        continue;
      for (int k = l.starts[m]; k < l.starts[m + 1]; ++k) at(l.columns[k]) -= l.values[k] * w;
    }
    for (int k = l.starts[c]; k < l.starts[c + 1]; ++k)
      l.values[k] = values_[l.columns[k]] / values_[c];
    return values_[c];
  }

 private:
  double& at(int row) {
    if (touched_[row] != column_) {
      touched_[row] = column_;
      values_[row] = 0;
      if (row < column_) pending_.push(row);
    }
    return values_[row];
  }

  int column_ = 0;
  std::vector<double> values_;
  std::vector<int> touched_;  ///< The column that each value belongs to.
  std::priority_queue<int, std::vector<int>, std::greater<>> pending_;
};

/// Takes y[i] times row i off y, then scales y[i]: a step of a substitution with the transpose.
void scatter_row(const PackedMatrix& m, int i, double scale, double* y) {
  const double v = y[i];
  for (int k = m.starts.data[i], end = m.starts.data[i + 1]; k < end; ++k)
    y[m.columns.data[k]] -= m.values.data[k] * v;
  y[i] = v * scale;
}

}  // namespace

bool TriangularFactors::cholesky(const SparseMatrix& a, int constraint_row,
                                 ServiceThreadVector* pool) {
  TraceScope trace{"SparseMatrix::cholesky"};
  forget_plans();
  PackedMatrix& l = lower_.off_diagonal;
  DVector& inverse = lower_.inverse_diagonal;
  const bool same_pattern = std::exchange(refilled_, false) || refill_lower(a);
  if (!same_pattern) {
    l.pack(a, below_diagonal, pool);
    diagonal_.resize(a.rows);
    for (int i = 1; i <= a.rows; ++i)
      if (!a.get_at(i, i, diagonal_[i])) diagonal_[i] = kNoDiagonal;
  }
  inverse.resize(a.rows);
  const int *start = l.starts.data, *column = l.columns.data;
  double* value = l.values.data;
  // The current row is spread out, so that meeting it costs an earlier row only its own length.
  std::vector<double> spread(a.rows + 1);
  const sparse::Progress progress(a, kFactoringTitle, a.rows);

  for (int i = 1; i <= a.rows; ++i) {
    progress.at_row(i);
    const double diagonal = diagonal_[i];
    if (std::isnan(diagonal)) return false;
    long double squares = 0;
    for (int k = start[i]; k < start[i + 1]; ++k) {
      const int j = column[k];
      double sum = 0;
      for (int m = start[j]; m < start[j + 1]; ++m) sum += value[m] * spread[column[m]];
      spread[j] = value[k] = (value[k] - sum) * inverse[j];
      squares += static_cast<long double>(value[k]) * value[k];
    }
    for (int k = start[i]; k < start[i + 1]; ++k) spread[column[k]] = 0;

    const double pivot = static_cast<double>(kDiagonalBoost * diagonal - squares);
    inverse[i] = 1 / std::sqrt(std::abs(pivot));
    if (!usable(inverse[i])) return false;
    if (pivot < 0 && (constraint_row == 0 || i <= constraint_row)) return false;
  }
  if (same_pattern) {
    refill_upper();
  } else {
    upper_.off_diagonal.transpose(l);
    remember_pattern();
  }
  upper_.inverse_diagonal = inverse;
  lower_.normalise();
  upper_.normalise();
  return true;
}

bool TriangularFactors::refill_lower(const SparseMatrix& a) {
  if (!begin_refill(a.rows, a.cols)) return false;
  for (int i = 1; i <= a.rows; ++i)
    if (!refill_row(i, a.row(i))) return false;
  return true;
}

bool TriangularFactors::begin_refill(int rows, int cols) {
  refilled_ = false;
  const Pattern& kept = pattern_;
  if (rows == 0 || kept.rows != rows || kept.cols != cols) return false;
  PackedMatrix& l = lower_.off_diagonal;
  l.rows = rows;
  l.cols = cols;
  l.starts = kept.lower_starts;
  l.columns = kept.lower_columns;
  l.values.resize(kept.lower_columns.len);
  diagonal_.resize(rows);
  return true;
}

bool TriangularFactors::refill_row(int i, const LDVector& row) {
  const int stop = lower_.off_diagonal.refill_row(i, row, below_diagonal, past_lower);
  // The reading stops at the diagonal, if the row has one.
  diagonal_[i] =
      stop > 0 && stop <= row.len && row.keys[stop] == i ? row.values[stop] : kNoDiagonal;
  return stop > 0;
}

void TriangularFactors::end_refill(bool complete) {
  refilled_ = complete;
  // The same rows would not fit again: the factorisation is to pack them at once.
  if (!complete) pattern_.rows = 0;
}

void TriangularFactors::refill_upper() {
  const Pattern& kept = pattern_;
  const PackedMatrix& l = lower_.off_diagonal;
  PackedMatrix& u = upper_.off_diagonal;
  u.rows = l.cols;
  u.cols = l.rows;
  u.starts = kept.upper_starts;
  u.columns = kept.upper_columns;
  u.values.resize(kept.upper_columns.len);
  const int* slot = kept.upper_slot.data;
  const double* from = l.values.data;
  double* to = u.values.data;
  for (int k = 1, n = l.values.len; k <= n; ++k) to[slot[k]] = from[k];
}

void TriangularFactors::remember_pattern() {
  const PackedMatrix &l = lower_.off_diagonal, &u = upper_.off_diagonal;
  Pattern& kept = pattern_;
  kept.rows = l.rows;
  kept.cols = l.cols;
  kept.lower_starts = l.starts;
  kept.lower_columns = l.columns;
  kept.upper_starts = u.starts;
  kept.upper_columns = u.columns;
  // The transpose holds each of its rows in the order of the lower triangle's rows.
  LVector next = u.starts;
  kept.upper_slot.resize(l.values.len);
  for (int i = 1; i <= l.rows; ++i)
    for (int k = l.starts[i]; k < l.starts[i + 1]; ++k) kept.upper_slot[k] = next[l.columns[k]]++;
}

bool TriangularFactors::ilu(const SparseMatrix& a) {
  TraceScope trace{"SparseMatrix::ilu"};
  forget_plans();
  forget_refill();
  PackedMatrix l, u;
  lower_.off_diagonal.pack(a, below_diagonal);
  upper_.off_diagonal.pack(a, above_diagonal);
  l.transpose(lower_.off_diagonal);
  u.transpose(upper_.off_diagonal);
  lower_.inverse_diagonal.resize(a.rows);
  lower_.inverse_diagonal.fill(1);
  DVector& inverse = upper_.inverse_diagonal;
  inverse.resize(a.rows);

  CroutColumn column(a.rows);
  const sparse::Progress progress(a, kFactoringTitle, a.rows);
  for (int c = 1; c <= a.rows; ++c) {
    progress.at_row(c);
    inverse[c] = 1 / column.eliminate(c, a.get(c, c), l, u);
    if (!usable(inverse[c])) return false;
  }
  lower_.off_diagonal.transpose(l);
  upper_.off_diagonal.transpose(u);
  lower_.normalise();
  upper_.normalise();
  return true;
}

bool TriangularFactors::sgs(const SparseMatrix& a) {
  forget_plans();
  forget_refill();
  DVector& inverse = lower_.inverse_diagonal;
  a.get_diagonal(inverse);
  for (double& value : inverse) value = 1 / value;
  if (!std::all_of(inverse.begin(), inverse.end(), usable)) return false;
  lower_.off_diagonal.pack(a, below_diagonal);
  lower_.normalise();
  upper_.off_diagonal.pack(a, above_diagonal);
  upper_.off_diagonal.scale_rows(inverse);
  upper_.inverse_diagonal.resize(a.rows);
  upper_.inverse_diagonal.fill(1);
  return true;
}

namespace {

// The substitutions work on `Lanes` neighbouring vectors (entry i of lane j at b[i * Lanes + j]),
// at most `LaneBlock::kMaxLanes`; the lone solve is one lane of one, and each lane gets its bits.
// The count is known to the compiler, so that a row's sums stay in registers. Both take the entry
// nearest the diagonal last: its unknown is the one just found. y may be b.

/// `also(i, j, value)` gets entry i of lane j of the solution as it is found.
template <int Lanes, class Also>
void forward_lanes_also(const PackedMatrix& l, const double* scale, const double* b, double* y,
                        const Also& also) {
  const int *start = l.starts.data, *column = l.columns.data;
  const double* value = l.values.data;
  for (std::ptrdiff_t i = 1, k = 1, n = l.rows; i <= n; ++i) {
    const double* in = b + i * Lanes;
    double sum[Lanes];
    for (int j = 0; j < Lanes; ++j) sum[j] = in[j] * scale[i];
    for (const std::ptrdiff_t end = start[i + 1]; k < end; ++k) {
      const double a = value[k], *found = y + column[k] * Lanes;
      for (int j = 0; j < Lanes; ++j) sum[j] -= a * found[j];
    }
    for (int j = 0; j < Lanes; ++j) y[i * Lanes + j] = sum[j];
    for (int j = 0; j < Lanes; ++j) also(i, j, sum[j]);
  }
}

template <int Lanes>
void forward_lanes(const PackedMatrix& l, const double* scale, const double* b, double* y) {
  forward_lanes_also<Lanes>(l, scale, b, y, [](std::ptrdiff_t, int, double) {});
}

/// `b(i, j)` is entry i of lane j of the right-hand sides; it is read before row i is written.
template <int Lanes, class In>
void back_lanes_from(const PackedMatrix& u, const double* scale, const In& b, double* y) {
  const int *start = u.starts.data, *column = u.columns.data;
  const double* value = u.values.data;
  for (std::ptrdiff_t i = u.rows, k = u.values.len; i >= 1; --i) {
    double sum[Lanes];
    for (int j = 0; j < Lanes; ++j) sum[j] = b(i, j) * scale[i];
    for (const std::ptrdiff_t first = start[i]; k >= first; --k) {
      const double a = value[k], *found = y + column[k] * Lanes;
      for (int j = 0; j < Lanes; ++j) sum[j] -= a * found[j];
    }
    for (int j = 0; j < Lanes; ++j) y[i * Lanes + j] = sum[j];
  }
}

template <int Lanes>
void back_lanes(const PackedMatrix& u, const double* scale, const double* b, double* y) {
  back_lanes_from<Lanes>(
      u, scale, [b](std::ptrdiff_t i, int j) { return b[i * Lanes + j]; }, y);
}

// The lone substitutions, with the operations of one lane above. A row's entry nearest the
// diagonal most often belongs to the row found just before, and that unknown is taken from a
// register rather than read back from memory: the read would wait for the store of the row before,
// and that wait lies on the chain of dependent operations from row to row. The test is a branch,
// not a select, so that the read does not stay on the chain.

void forward_one(const PackedMatrix& l, const double* scale, const double* b, double* y) {
  const int *start = l.starts.data, *column = l.columns.data;
  const double* value = l.values.data;
  double found = 0;
  for (std::ptrdiff_t i = 1, k = 1, n = l.rows; i <= n; ++i) {
    double sum = b[i] * scale[i];
    if (const std::ptrdiff_t last = start[i + 1] - 1; k <= last) {
      for (; k < last; ++k) sum -= value[k] * y[column[k]];
      if (column[k] == i - 1) [[likely]]
        sum -= value[k] * found;
      else
        sum -= value[k] * y[column[k]];
      ++k;
    }
    y[i] = found = sum;
  }
}

void back_one(const PackedMatrix& u, const double* scale, const double* b, double* y) {
  const int *start = u.starts.data, *column = u.columns.data;
  const double* value = u.values.data;
  double found = 0;
  for (std::ptrdiff_t i = u.rows, k = u.values.len; i >= 1; --i) {
    double sum = b[i] * scale[i];
    if (const std::ptrdiff_t last = start[i]; k >= last) {
      for (; k > last; --k) sum -= value[k] * y[column[k]];
      if (column[k] == i + 1) [[likely]]
        sum -= value[k] * found;
      else
        sum -= value[k] * y[column[k]];
      --k;
    }
    y[i] = found = sum;
  }
}

/// Calls kernel.template operator()<N>() for N = lanes, from 1 to `LaneBlock::kMaxLanes`, on the
/// widest vectors at hand: each lane's sum is one chain of subtractions, and wider instructions let
/// more rows of the chains be under way at once. Any other count calls nothing: `shape_lanes`
/// refuses more, and a block of no lanes holds nothing.
template <class Kernel>
void with_lane_count(int lanes, const Kernel& kernel) {
  dispatch_lanes(lanes,
                 [&]<int N>() { on_fused_vectors([&] { kernel.template operator()<N>(); }); });
}

// One row of each substitution on one vector, with the operations of the lanes' loops above.

void forward_row(const PackedMatrix& l, const double* scale, const double* b, std::ptrdiff_t i,
                 double* y) {
  const int* column = l.columns.data;
  const double* value = l.values.data;
  double sum = b[i] * scale[i];
  for (std::ptrdiff_t k = l.starts.data[i], end = l.starts.data[i + 1]; k < end; ++k)
    sum -= value[k] * y[column[k]];
  y[i] = sum;
}

void back_row(const PackedMatrix& u, const double* scale, const double* b, std::ptrdiff_t i,
              double* y) {
  const int* column = u.columns.data;
  const double* value = u.values.data;
  double sum = b[i] * scale[i];
  for (std::ptrdiff_t k = u.starts.data[i + 1] - 1, first = u.starts.data[i]; k >= first; --k)
    sum -= value[k] * y[column[k]];
  y[i] = sum;
}

/// Checks the lanes of b and shapes y to them.
void shape_lanes(LaneBlock& y, const LaneBlock& b, int rows) {
  if (b.rows != rows) length_error(b.rows, rows, "TriangularFactors::solve");
  if (b.lanes > LaneBlock::kMaxLanes) index_error_in(b.lanes, LaneBlock::kMaxLanes, "LaneBlock");
  if (&y != &b) y.shape(b.rows, b.lanes);
}

}  // namespace

void TriangularFactors::Triangle::plan_threads(bool upward, int workers) {
  fronts.plan(off_diagonal, upward, workers);
  lagged.plan(off_diagonal, upward, workers);
  if (fronts.share() <= lagged.share())
    lagged.clear();
  else
    fronts.clear();
}

void TriangularFactors::plan_threads(int workers) {
  lower_.plan_threads(false, workers);
  upper_.plan_threads(true, workers);
}

void TriangularFactors::forward_solve(DVector& y, const DVector& b,
                                      ServiceThreadVector* pool) const {
  const PackedMatrix& l = lower_.off_diagonal;
  require_length(b, l.rows);
  y.resize(l.rows);
  const double* scale = lower_.inverse_diagonal.data;
  if (lower_.fronts.worth_threads(pool))
    lower_.fronts.run(*pool, "TriangularFactors::forward_solve",
                      [&](std::ptrdiff_t i) { forward_row(l, scale, b.data, i, y.data); });
  else if (lower_.lagged.worth_threads(pool))
    lower_.lagged.solve(*pool, "TriangularFactors::forward_solve", l, scale, b.data, y.data);
  else
    forward_one(l, scale, b.data, y.data);
}

void TriangularFactors::back_solve(DVector& y, const DVector& b, ServiceThreadVector* pool) const {
  const PackedMatrix& u = upper_.off_diagonal;
  require_length(b, u.rows);
  y.resize(u.rows);
  const double* scale = upper_.inverse_diagonal.data;
  if (upper_.fronts.worth_threads(pool))
    upper_.fronts.run(*pool, "TriangularFactors::back_solve",
                      [&](std::ptrdiff_t i) { back_row(u, scale, b.data, i, y.data); });
  else if (upper_.lagged.worth_threads(pool))
    upper_.lagged.solve(*pool, "TriangularFactors::back_solve", u, scale, b.data, y.data);
  else
    back_one(u, scale, b.data, y.data);
}

void TriangularFactors::forward_solve(LaneBlock& y, const LaneBlock& b) const {
  shape_lanes(y, b, lower_.off_diagonal.rows);
  with_lane_count(b.lanes, [&]<int Lanes>() {
    forward_lanes<Lanes>(lower_.off_diagonal, lower_.inverse_diagonal.data, b.values.data(),
                         y.values.data());
  });
}

void TriangularFactors::back_solve(LaneBlock& y, const LaneBlock& b) const {
  shape_lanes(y, b, upper_.off_diagonal.rows);
  with_lane_count(b.lanes, [&]<int Lanes>() {
    back_lanes<Lanes>(upper_.off_diagonal, upper_.inverse_diagonal.data, b.values.data(),
                      y.values.data());
  });
}

void TriangularFactors::forward_solve(LaneBlock& y, const LaneBlock& b,
                                      std::span<DVector* const> out) const {
  shape_lanes(y, b, lower_.off_diagonal.rows);
  if (out.size() != static_cast<std::size_t>(b.lanes))
    length_error(static_cast<int>(out.size()), b.lanes, "TriangularFactors::forward_solve");
  for (DVector* vector : out) vector->resize(b.rows);
  with_lane_count(b.lanes, [&]<int Lanes>() {
    std::array<double*, Lanes> to;
    for (int j = 0; j < Lanes; ++j) to[j] = out[j]->data;
    forward_lanes_also<Lanes>(lower_.off_diagonal, lower_.inverse_diagonal.data, b.values.data(),
                              y.values.data(),
                              [&to](std::ptrdiff_t i, int j, double value) { to[j][i] = value; });
  });
}

void TriangularFactors::back_solve(LaneBlock& y, std::span<const DVector* const> b) const {
  const int rows = upper_.off_diagonal.rows;
  const int lanes = static_cast<int>(b.size());
  if (lanes < 1 || lanes > LaneBlock::kMaxLanes)
    index_error_in(lanes, LaneBlock::kMaxLanes, "LaneBlock");
  for (const DVector* vector : b) require_length(*vector, rows);
  y.shape(rows, lanes);
  with_lane_count(lanes, [&]<int Lanes>() {
    std::array<const double*, Lanes> from;
    for (int j = 0; j < Lanes; ++j) from[j] = b[j]->data;
    back_lanes_from<Lanes>(
        upper_.off_diagonal, upper_.inverse_diagonal.data,
        [&from](std::ptrdiff_t i, int j) { return from[j][i]; }, y.values.data());
  });
}

void TriangularFactors::solve(DVector& y, const DVector& b, ServiceThreadVector* pool) const {
  forward_solve(y, b, pool);
  back_solve(y, y, pool);
}

void TriangularFactors::solve_transposed(DVector& y, const DVector& b) const {
  const int n = lower_.off_diagonal.rows;
  require_length(b, n);
  y = b;
  for (int i = 1; i <= n; ++i)
    scatter_row(upper_.off_diagonal, i, upper_.inverse_diagonal.data[i], y.data);
  for (int i = n; i >= 1; --i)
    scatter_row(lower_.off_diagonal, i, lower_.inverse_diagonal.data[i], y.data);
}

}  // namespace quorvex
