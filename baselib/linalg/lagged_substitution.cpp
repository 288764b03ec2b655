#include "baselib/linalg/lagged_substitution.h"

#include <sched.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace quorvex {
namespace {

// Costs in entries of a plain substitution, about a nanosecond each; a row costs about what an
// entry does.

/// A chunk passes between cores twice, once with its early sums and once with the unknowns found;
/// on a loaded machine the worker that holds it may lose its core meanwhile.
constexpr double kChunkCost = 300;
/// Waking the pool and gathering it again.
constexpr double kCallCost = 10000;
/// A substitution of fewer rows is over before the pool is awake.
constexpr int kLeastRows = 15000;
/// The shortest lag tried: the chunks must pass between cores well within it.
constexpr int kLeastLag = 1024;
/// The chunks are this much shorter than the lag, so that the other workers may be under way with
/// as many chunks ahead of the first.
constexpr int kChunksPerLag = 8;
/// The share of the serial time below which the threads are used.
constexpr double kWorthwhileShare = 0.7;
/// The other workers that take part can do this many times their share while the first does its
/// own, so that a late one does not hold it up.
constexpr double kHelperMargin = 2;

/// Waits until ready() holds; false when another worker fails meanwhile.
template <class Ready>
bool wait_for(const ServiceThreadVector& pool, Ready ready) {
  constexpr int kSpinsPerYield = 256;
  for (int spins = 1; !ready(); ++spins) {
    if (pool.failing()) return false;
    if (spins % kSpinsPerYield == 0) sched_yield();
  }
  return true;
}

}  // namespace

void LaggedSubstitution::clear() {
  split_.clear();
  late_ = PackedMatrix{};
  ready_.reset();
  rows_ = lag_ = chunk_ = chunks_ = workers_ = helpers_ = 0;
  worth_threads_ = false;
  share_ = 1;
}

void LaggedSubstitution::plan(const PackedMatrix& triangle, bool upward, int workers) {
  clear();
  const int n = triangle.rows;
  workers_ = workers;
  if (workers < 2 || n < kLeastRows) return;
  const int *start = triangle.starts.data, *column = triangle.columns.data;

  // Entries by the bit width of their distance from the diagonal.
  std::array<std::int64_t, 33> at_distance{};
  for (int i = 1; i <= n; ++i)
    for (int k = start[i]; k < start[i + 1]; ++k)
      ++at_distance[std::bit_width(static_cast<unsigned>(std::abs(column[k] - i)))];
  const double entries = start[n + 1] - start[1], serial = n + entries;

  // The first worker folds in the late entries of every row; the others share the early ones.
  double best = kWorthwhileShare * serial;
  for (int lag = kLeastLag; lag <= n / 2; lag *= 2) {
    double early = 0;
    for (std::size_t b = std::bit_width(static_cast<unsigned>(lag)); b < at_distance.size(); ++b)
      early += at_distance[b];
    const int chunk = lag / kChunksPerLag;
    const double first = n + entries - early, shared = n + early;
    // No more helpers than it takes to keep ahead of the first worker: the rest would only wait,
    // and on a loaded machine take cores from the workers that have work.
    const int helpers =
        static_cast<int>(std::min<double>(workers - 1, std::ceil(kHelperMargin * shared / first)));
    const double cost = std::max(first, shared / helpers) + kChunkCost * n / chunk + kCallCost;
    if (cost < best) {
      best = cost;
      lag_ = lag;
      chunk_ = chunk;
      helpers_ = helpers;
    }
  }
  worth_threads_ = lag_ > 0;
  if (!worth_threads_) return;
  share_ = best / serial;

  // Columns ascend along a row: the early entries of a lower triangle's row come first, those of
  // an upper one's last.
  rows_ = n;
  upward_ = upward;
  split_.resize(n + 1);
  std::int64_t late_entries = 0;
  for (int i = 1; i <= n; ++i) {
    int k = start[i];
    if (upward)
      while (k < start[i + 1] && column[k] < i + lag_) ++k;
    else
      while (k < start[i + 1] && column[k] <= i - lag_) ++k;
    split_[i] = k;
    late_entries += upward ? k - start[i] : start[i + 1] - k;
  }

  late_.rows = n;
  late_.cols = triangle.cols;
  late_.starts.resize(n + 1);
  late_.starts[n + 1] = static_cast<int>(late_entries) + 1;
  late_.columns.resize(static_cast<int>(late_entries));
  late_.values.resize(static_cast<int>(late_entries));
  for (int i = 1, at = 1; i <= n; ++i) {
    late_.starts[i] = at;
    const int first = upward ? start[i] : split_[i], end = upward ? split_[i] : start[i + 1];
    for (int k = first; k < end; ++k, ++at) {
      late_.columns[at] = column[k];
      late_.values[at] = triangle.values[k];
    }
  }

  chunks_ = (n + chunk_ - 1) / chunk_;
  ready_ = std::make_unique<Signal[]>(chunks_);
  generation_ = 0;
}

// Both parts of a row keep the operations of the plain substitution, which takes its entries
// from the far end of the row to the diagonal.

void LaggedSubstitution::begin_chunk(int chunk, const PackedMatrix& triangle, const double* scale,
                                     const double* b, double* y) const {
  const int *start = triangle.starts.data, *column = triangle.columns.data;
  const double* value = triangle.values.data;
  const int first = chunk * chunk_ + 1, last = std::min(first + chunk_ - 1, rows_);
  if (upward_) {
    for (int i = rows_ + 1 - first, stop = rows_ + 1 - last; i >= stop; --i) {
      double sum = b[i] * scale[i];
      for (std::ptrdiff_t k = start[i + 1] - 1, split = split_[i]; k >= split; --k)
        sum -= value[k] * y[column[k]];
      y[i] = sum;
    }
  } else {
    for (int i = first; i <= last; ++i) {
      double sum = b[i] * scale[i];
      for (std::ptrdiff_t k = start[i], split = split_[i]; k < split; ++k)
        sum -= value[k] * y[column[k]];
      y[i] = sum;
    }
  }
}

void LaggedSubstitution::end_chunk(int chunk, double* y) const {
  const int *start = late_.starts.data, *column = late_.columns.data;
  const double* value = late_.values.data;
  const int first = chunk * chunk_ + 1, last = std::min(first + chunk_ - 1, rows_);
  // Most rows need the unknown just found, last: taking it from a register rather than from
  // memory shortens the chain of dependent operations that bounds this loop.
  if (upward_) {
    const int top = rows_ + 1 - first;
    double found = top < rows_ ? y[top + 1] : 0;
    for (int i = top, stop = rows_ + 1 - last; i >= stop; --i) {
      const std::ptrdiff_t begin = start[i], end = start[i + 1];
      if (begin == end) {
        found = y[i];
        continue;
      }
      const bool next = column[begin] == i + 1;
      double sum = y[i];
      for (std::ptrdiff_t k = end - 1; k >= begin + next; --k) sum -= value[k] * y[column[k]];
      if (next) sum -= value[begin] * found;
      y[i] = found = sum;
    }
  } else {
    double found = first > 1 ? y[first - 1] : 0;
    for (int i = first; i <= last; ++i) {
      const std::ptrdiff_t begin = start[i], end = start[i + 1];
      if (begin == end) {
        found = y[i];
        continue;
      }
      const bool previous = column[end - 1] == i - 1;
      double sum = y[i];
      for (std::ptrdiff_t k = begin; k < end - previous; ++k) sum -= value[k] * y[column[k]];
      if (previous) sum -= value[end - 1] * found;
      y[i] = found = sum;
    }
  }
}

void LaggedSubstitution::solve(ServiceThreadVector& pool, const char* job_name,
                               const PackedMatrix& triangle, const double* scale, const double* b,
                               double* y) const {
  // A stale mark may not pass for the current call's, even once the count wraps.
  if (++generation_ == 0) {
    for (int c = 0; c < chunks_; ++c) ready_[c].value.store(0, std::memory_order_relaxed);
    generation_ = 1;
  }
  const unsigned generation = generation_;
  found_.value.store(0, std::memory_order_relaxed);
  next_chunk_.value.store(0, std::memory_order_relaxed);

  pool.service(workers_, job_name, [&](int, int, int worker) {
    if (worker == 1) {
      for (int c = 0; c < chunks_; ++c) {
        // A chunk that no other worker has begun yet is begun here rather than waited for.
        unsigned unclaimed = static_cast<unsigned>(c);
        if (next_chunk_.value.compare_exchange_strong(unclaimed, c + 1,
                                                      std::memory_order_relaxed)) {
          begin_chunk(c, triangle, scale, b, y);
        } else if (!wait_for(pool, [&] {
                     return ready_[c].value.load(std::memory_order_acquire) == generation;
                   })) {
          return;
        }
        end_chunk(c, y);
        found_.value.store(std::min((c + 1) * chunk_, rows_), std::memory_order_release);
      }
      return;
    }
    if (worker > helpers_ + 1) return;
    for (;;) {
      const int c = static_cast<int>(next_chunk_.value.fetch_add(1, std::memory_order_relaxed));
      if (c >= chunks_) return;
      // The last row's early entries need the unknowns up to `lag_` rows before it. Since the
      // chunks are begun in order and `lag_` is at least a chunk, the first worker gets there.
      const int last = std::min((c + 1) * chunk_, rows_);
      const unsigned needed = static_cast<unsigned>(std::max(last - lag_, 0));
      if (!wait_for(pool, [&] { return found_.value.load(std::memory_order_acquire) >= needed; }))
        return;
      begin_chunk(c, triangle, scale, b, y);
      ready_[c].value.store(generation, std::memory_order_release);
    }
  });
}

}  // namespace quorvex
