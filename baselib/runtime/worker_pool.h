#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "baselib/runtime/mutex.h"

namespace quorvex {

/// Does the indices first..last (none when first > last) as worker 1..count.
using ServiceJob = void (*)(void* data, int first, int last, int worker);

struct IndexRange {
  int first;
  int last;
};

/// The share of 1..n that `service` gives to a worker: n / workers + 1 indices while they last.
constexpr IndexRange service_range(int n, int workers, int worker) {
  const std::int64_t total = std::max(n, 0), share = total / workers + 1;
  return {static_cast<int>(std::min(share * (worker - 1), total) + 1),
          static_cast<int>(std::min(share * worker, total))};
}

class ServiceThread;

/// A job's pool of worker threads, used by one thread at a time and never from its own workers.
/// A call returns when every worker is done, then rethrows the error of the lowest-numbered worker
/// that failed; a fatal signal or a foreign exception arrives as `stop_exec`.
class ServiceThreadVector {
 public:
  /// Starts at least one worker. They write to `out` and `out2` (null: the creator's files), or,
  /// in a pool with a name, each to a file of its own.
  explicit ServiceThreadVector(int count, FILE* out = nullptr, FILE* out2 = nullptr,
                               const char* name = nullptr, const char* ext = nullptr);
  ~ServiceThreadVector();

  int count() const { return static_cast<int>(workers_.size()); }
  /// Whether a worker has failed in the current call: one waiting for another may stop.
  bool failing() const { return failed_.load(std::memory_order_relaxed); }

  /// Calls the job once on every worker's own thread with its `service_range`, even an empty one.
  void service(ServiceJob job, void* data, int n, const char* job_name);
  /// Hands out one index at a time, in increasing order, until the first error.
  void sequential_service(ServiceJob job, void* data, int n, const char* job_name);

  /// The same for a callable body(first, last, worker).
  template <class Body>
  void service(int n, const char* job_name, Body body) {
    service(&call<Body>, &body, n, job_name);
  }
  template <class Body>
  void sequential_service(int n, const char* job_name, Body body) {
    sequential_service(&call<Body>, &body, n, job_name);
  }

 private:
  friend class ServiceThread;

  struct Call {
    ServiceJob job = nullptr;  ///< Null ends the workers.
    void* data = nullptr;
    int n = 0;
    const char* name = "";
    bool one_by_one = false;
  };

  template <class Body>
  static void call(void* body, int first, int last, int worker) {
    (*static_cast<Body*>(body))(first, last, worker);
  }
  void dispatch(const Call& call, int workers);
  void end_workers();

  std::vector<std::unique_ptr<ServiceThread>> workers_;
  Call call_;
  std::atomic<bool> busy_ = false;
  std::atomic<bool> failed_ = false;
  std::atomic<std::int64_t> next_index_ = 0;
  std::atomic<int> outstanding_ = 0;
  Semaphore done_;
};

/// The number of workers of an optional pool.
inline int worker_count(const ServiceThreadVector* pool) { return pool ? pool->count() : 1; }

/// Runs body(first, last, worker) over 1..n on the pool. When there is no pool of several workers,
/// or the work is not `worth_threads`, the same ranges run in order on the calling thread.
template <class Body>
void parallel_for(ServiceThreadVector* pool, int n, const char* job_name, Body body,
                  bool worth_threads = true) {
  const int workers = worker_count(pool);
  if (workers > 1 && worth_threads) return pool->service(n, job_name, body);
  for (int worker = 1; worker <= workers; ++worker) {
    const IndexRange range = service_range(n, workers, worker);
    body(range.first, range.last, worker);
  }
}

}  // namespace quorvex
