#include "baselib/linalg/packed_matrix.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include <immintrin.h>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/wide_vectors.h"
#include "baselib/runtime/worker_pool.h"
#include "baselib/vectors/product_sum.h"

namespace quorvex {
namespace {

/// Below this a product takes less time than calling the pool.
constexpr int kEntriesWorthThreads = 30000;

/// The entries k..end - 1 of a row times x (entry i at x[i * stride]), in extended sums rounded
/// once: two of them, because an extended addition takes several cycles to give its result.
[[gnu::always_inline]] inline double row_times(const int* column, const double* value,
                                               std::ptrdiff_t k, std::ptrdiff_t end,
                                               const double* x, std::ptrdiff_t stride) {
  long double even = 0, odd = 0;
  for (; k + 1 < end; k += 2) {
    even += static_cast<long double>(value[k]) * x[column[k] * stride];
    odd += static_cast<long double>(value[k + 1]) * x[column[k + 1] * stride];
  }
  if (k < end) even += static_cast<long double>(value[k]) * x[column[k] * stride];
  return static_cast<double>(even + odd);
}

/// Rows i and i + 1 times x, each with the sums and the order of `row_times`. Each sum is a chain
/// of extended additions that waits on the one before; two rows side by side keep twice as many
/// chains under way.
[[gnu::always_inline]] inline void two_rows_times(const int* start, const int* column,
                                                  const double* value, int i, const double* x,
                                                  double* out) {
  std::ptrdiff_t a = start[i], b = start[i + 1];
  const std::ptrdiff_t a_end = start[i + 1], b_end = start[i + 2];
  long double a_even = 0, a_odd = 0, b_even = 0, b_odd = 0;
  for (; a + 1 < a_end && b + 1 < b_end; a += 2, b += 2) {
    a_even += static_cast<long double>(value[a]) * x[column[a]];
    b_even += static_cast<long double>(value[b]) * x[column[b]];
    a_odd += static_cast<long double>(value[a + 1]) * x[column[a + 1]];
    b_odd += static_cast<long double>(value[b + 1]) * x[column[b + 1]];
  }
  for (; a + 1 < a_end; a += 2) {
    a_even += static_cast<long double>(value[a]) * x[column[a]];
    a_odd += static_cast<long double>(value[a + 1]) * x[column[a + 1]];
  }
  if (a < a_end) a_even += static_cast<long double>(value[a]) * x[column[a]];
  for (; b + 1 < b_end; b += 2) {
    b_even += static_cast<long double>(value[b]) * x[column[b]];
    b_odd += static_cast<long double>(value[b + 1]) * x[column[b + 1]];
  }
  if (b < b_end) b_even += static_cast<long double>(value[b]) * x[column[b]];
  out[i] = static_cast<double>(a_even + a_odd);
  out[i + 1] = static_cast<double>(b_even + b_odd);
}

/// `product_sum_add` with three of its additions made fused multiply-adds by 1 or -1, which round
/// as the additions do, so that the bits are the same. Where the processor adds on other pipes than
/// it multiplies, the eight additions of a step keep the adders busy while the multipliers wait;
/// this shares the work out. Only for code compiled for fused instructions: elsewhere `std::fma` is
/// a call.
[[gnu::always_inline]] inline void product_sum_add_balanced(double& high, double& low, double a,
                                                            double b) {
  const double product = a * b;
  const double error = std::fma(a, b, -product);
  const double sum = high + product;
  const double back = sum - high;
  const double high_lost = std::fma(sum - back, -1.0, high);
  const double product_lost = std::fma(back, -1.0, product);
  low += std::fma(high_lost, 1.0, product_lost) + error;
  high = sum;
}

/// The same row times `N` neighbouring lanes (entry i of lane l at in[i * N + l]), each lane's sum
/// split into a double and its error (`product_sum_add`) over the row in order: the lanes' sums run
/// side by side on vector instructions, which extended sums cannot use, and a lane's bits do not
/// depend on the lanes beside it.
template <int N, bool Balanced = false>
[[gnu::always_inline]] inline void lane_row(const int* column, const double* value,
                                            std::ptrdiff_t first, std::ptrdiff_t end,
                                            const double* in, double* out) {
  double high[N] = {}, low[N] = {};
  for (std::ptrdiff_t k = first; k < end; ++k) {
    const double a = value[k], *u = in + column[k] * N;
    for (int l = 0; l < N; ++l) {
      if constexpr (Balanced)
        product_sum_add_balanced(high[l], low[l], a, u[l]);
      else
        product_sum_add(high[l], low[l], a, u[l]);
    }
  }
  for (int l = 0; l < N; ++l) out[l] = high[l] + low[l];
}

/// `product_sum_add` on four sums at once.
[[gnu::target("avx2,fma"), gnu::always_inline]] inline void product_sum_add(__m256d& high,
                                                                            __m256d& low, __m256d a,
                                                                            __m256d b) {
  const __m256d product = _mm256_mul_pd(a, b);
  const __m256d error = _mm256_fmsub_pd(a, b, product);
  const __m256d sum = _mm256_add_pd(high, product);
  const __m256d back = _mm256_sub_pd(sum, high);
  const __m256d lost =
      _mm256_add_pd(_mm256_sub_pd(high, _mm256_sub_pd(sum, back)), _mm256_sub_pd(product, back));
  low = _mm256_add_pd(low, _mm256_add_pd(lost, error));
  high = sum;
}

/// `lane_row<N>` of rows first to last for one or two lanes, where 4 / N neighbouring rows of as
/// many entries share the vectors of four that a lone row would fill only in part: row i in the
/// lowest place, the next rows above it. Each lane has the operations of `product_sum_add` in their
/// order, and so its bits.
template <int N>
[[gnu::target("avx2,fma")]] void rows_side_by_side(const int* start, const int* column,
                                                   const double* value, int first, int last,
                                                   const double* in, double* out) {
  static_assert(N == 1 || N == 2);
  constexpr int kRows = 4 / N;
  int i = first;
  for (; i + kRows - 1 <= last; i += kRows) {
    const std::ptrdiff_t count = start[i + 1] - start[i];
    bool alike = true;
    for (int r = 1; r < kRows; ++r) alike &= start[i + r + 1] - start[i + r] == count;
    if (!alike) {
      for (int r = i; r < i + kRows; ++r)
        lane_row<N>(column, value, start[r], start[r + 1], in, out + r * N);
      continue;
    }
    const int* columns[kRows];
    const double* values[kRows];
    for (int r = 0; r < kRows; ++r) {
      columns[r] = column + start[i + r];
      values[r] = value + start[i + r];
    }
    __m256d high = _mm256_setzero_pd(), low = _mm256_setzero_pd();
    for (std::ptrdiff_t k = 0; k < count; ++k) {
      if constexpr (N == 1) {
        product_sum_add(high, low,
                        _mm256_set_pd(values[3][k], values[2][k], values[1][k], values[0][k]),
                        _mm256_set_pd(in[columns[3][k]], in[columns[2][k]], in[columns[1][k]],
                                      in[columns[0][k]]));
      } else {
        product_sum_add(high, low,
                        _mm256_set_m128d(_mm_set1_pd(values[1][k]), _mm_set1_pd(values[0][k])),
                        _mm256_loadu2_m128d(in + columns[1][k] * 2, in + columns[0][k] * 2));
      }
    }
    _mm256_storeu_pd(out + i * N, _mm256_add_pd(high, low));
  }
  for (; i <= last; ++i) lane_row<N>(column, value, start[i], start[i + 1], in, out + i * N);
}

/// Whether v[0..n - 1] holds an infinity or a NaN, whose exponent bits are all ones: a test on
/// integers, which runs on vector instructions.
[[gnu::always_inline]] inline bool any_not_finite(const double* v, std::ptrdiff_t n) {
  constexpr std::uint64_t kExponent = 0x7ff0000000000000;
  std::uint64_t found = 0;
  for (std::ptrdiff_t i = 0; i < n; ++i)
    found |= (std::bit_cast<std::uint64_t>(v[i]) & kExponent) == kExponent;
  return found != 0;
}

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

void PackedMatrix::pack(const SparseMatrix& a, ServiceThreadVector* pool) {
  pack(
      a, [](int, int, double value) { return value != 0; }, pool);
}

bool PackedMatrix::refill(const SparseMatrix& a) {
  if (!fits(a)) return false;
  for (int i = 1; i <= rows; ++i)
    if (!refill_row(i, a.row(i))) return false;
  return true;
}

bool PackedMatrix::refill_row(int i, const LDVector& row) {
  return refill_row(
             i, row, [](int, int, double value) { return value != 0; },
             [](int, int) { return false; }) != 0;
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
  const int end = starts[rows + 1];
  // Where nothing is dropped nothing moves, and the rows are only multiplied.
  if (starts[1] == 1 &&
      std::none_of(values.data + 1, values.data + end, [](double value) { return value == 0; })) {
    for (int i = 1; i <= rows; ++i) {
      const double factor = s[i];
      for (int k = starts[i], stop = starts[i + 1]; k < stop; ++k) values[k] *= factor;
    }
    columns.len = values.len = end - 1;
    return;
  }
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
                         in = x.data, out = y.data](int first, int last) {
    int i = first;
    for (; i < last; i += 2) two_rows_times(start, column, value, i, in, out);
    if (i == last) out[i] = row_times(column, value, start[i], start[i + 1], in, 1);
  };
  parallel_for_chunks(pool, rows, "SparseMatrix::mvthread", multiply,
                      values.len >= kEntriesWorthThreads);
}

void PackedMatrix::mv(LaneBlock& y, const LaneBlock& x, ServiceThreadVector* pool) const {
  if (x.rows != cols) length_error(x.rows, cols, "PackedMatrix::mv");
  if (x.lanes < 1 || x.lanes > LaneBlock::kMaxLanes)
    index_error_in(x.lanes, LaneBlock::kMaxLanes, "LaneBlock");
  y.shape(rows, x.lanes);
  const auto multiply = [&, start = starts.data, column = columns.data, value = values.data](
                            int first, int last) {
    const std::ptrdiff_t lanes = x.lanes;
    bool out_of_range = false;
    // Each count is a kernel of its own, compiled apart: taken together, some of them came out
    // far slower than the others.
    dispatch_lanes(x.lanes, [&]<int N>() {
      on_fused_vectors([&] {
        if constexpr (N <= 2) {
          if (fused_vector_level() > 0) {
            rows_side_by_side<N>(start, column, value, first, last, x.row(0), y.row(0));
            out_of_range = any_not_finite(y.row(first), (last - first + 1) * lanes);
            return;
          }
        }
        // Lanes that fill whole vectors of four are bound by the arithmetic rather than by the
        // chains of the sums, and gain from the balanced step; the others lost a little.
        if constexpr (N % 4 == 0) {
          if (fused_vector_level() > 0) {
            for (int i = first; i <= last; ++i)
              lane_row<N, true>(column, value, start[i], start[i + 1], x.row(0), y.row(i));
            out_of_range = any_not_finite(y.row(first), (last - first + 1) * lanes);
            return;
          }
        }
        for (int i = first; i <= last; ++i)
          lane_row<N>(column, value, start[i], start[i + 1], x.row(0), y.row(i));
        out_of_range = any_not_finite(y.row(first), (last - first + 1) * lanes);
      });
    });
    // A lane's sum turns NaN at an infinite term and beyond the range of a double, where the
    // extended sums of the lone product keep what they can. Checked in a pass of its own: a test
    // in the lanes' loop keeps their sums off vector instructions.
    if (!out_of_range) [[likely]]
      return;
    for (int i = first; i <= last; ++i) {
      double* out = y.row(i);
      for (std::ptrdiff_t l = 0; l < lanes; ++l)
        if (!std::isfinite(out[l])) [[unlikely]]
          out[l] = row_times(column, value, start[i], start[i + 1], x.row(0) + l, lanes);
    }
  };
  parallel_for_chunks(pool, rows, "SparseMatrix::mvthread", multiply,
                      values.len * static_cast<std::int64_t>(x.lanes) >= kEntriesWorthThreads);
}

}  // namespace quorvex
