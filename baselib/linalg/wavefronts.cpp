#include "baselib/linalg/wavefronts.h"

#include <algorithm>

namespace quorvex {
namespace {

/// A front with fewer rows than this for each worker is found faster by one worker alone.
constexpr int kRowsPerWorker = 16;
/// A row found in a plan costs about this many times what it costs in a plain substitution: most
/// of the unknowns it needs were found on other cores and lie scattered (measured on the factor of
/// a 3D mesh, whose fronts hold 140 rows on average: 4 to 7 times).
constexpr int kScatteredRowCost = 4;
/// What a meeting of the workers costs, in rows of a plain substitution (about 5 ns each): eight
/// workers took 4 to 25 us to meet on a shared machine, where any one of them may be descheduled.
constexpr int kBarrierRows = 1000;
/// A substitution of fewer rows takes about 100 us alone, so that even at the best the third of it
/// that sharing saves is spent on waking the pool and meeting.
constexpr int kLeastRows = 15000;
/// The share of the serial time below which the threads are used.
constexpr double kWorthwhileShare = 0.7;

}  // namespace

void Wavefronts::clear() {
  rows_.clear();
  stages_.clear();
  workers_ = 0;
  worth_threads_ = false;
  share_ = 1;
}

void Wavefronts::plan(const PackedMatrix& triangle, bool upward, int workers) {
  clear();
  const int n = triangle.rows;
  workers_ = workers;
  if (workers < 2 || n < kLeastRows) return;

  // Front numbers count from 0, each one more than the latest front that the row needs.
  const int *start = triangle.starts.data, *column = triangle.columns.data;
  std::vector<int> front(n + 1);
  int fronts = 0;
  for (int step = 0; step < n; ++step) {
    const int i = upward ? n - step : step + 1;
    int f = 0;
    for (int k = start[i]; k < start[i + 1]; ++k) f = std::max(f, front[column[k]] + 1);
    front[i] = f;
    fronts = std::max(fronts, f + 1);
  }

  // Where each front starts among the rows laid out front by front.
  std::vector<int> first(fronts + 1);
  for (int i = 1; i <= n; ++i) ++first[front[i] + 1];
  for (int f = 0; f < fronts; ++f) first[f + 1] += first[f];

  // Neighbouring fronts too small to share become one stage for the first worker.
  std::int64_t cost = 0;
  for (int f = 0; f < fronts; ++f) {
    const int size = first[f + 1] - first[f];
    const bool shared = size >= kRowsPerWorker * workers;
    if (!shared && !stages_.empty() && !stages_.back().shared)
      stages_.back().end = first[f + 1];
    else
      stages_.push_back({first[f], first[f + 1], shared});
    cost += kScatteredRowCost * (shared ? (size + workers - 1) / workers : size);
  }
  cost += static_cast<std::int64_t>(kBarrierRows) * (std::ssize(stages_) - 1);
  worth_threads_ = cost < kWorthwhileShare * n;
  if (!worth_threads_) {
    stages_.clear();
    return;
  }
  share_ = static_cast<double>(cost) / n;

  // Each front in increasing order.
  rows_.resize(n);
  std::vector<int> at(first.begin(), first.end() - 1);
  for (int i = 1; i <= n; ++i) rows_[at[front[i]]++] = i;
}

}  // namespace quorvex
