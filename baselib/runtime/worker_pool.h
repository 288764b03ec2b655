#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "baselib/runtime/errors.h"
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
/// The calling thread takes part in its own calls, and the work of a call is cut into chunks with
/// fixed bounds that whichever thread is free claims, so a worker that has lost its core holds up
/// at most the chunk it has begun. A call returns when every chunk is done, then rethrows the
/// error of the lowest-numbered chunk that failed; a fatal signal or a foreign exception arrives
/// as `stop_exec`.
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
  /// The chunks of `service_chunks`.
  int chunk_count() const { return count() * kChunksPerWorker; }

  /// Calls the job once for every worker number w with `service_range` (n, count(), w), even an
  /// empty one, on whichever of the pool's threads or the caller is free. Calls of different
  /// numbers may run at once, calls of one number never; `count()` of them at once when the job
  /// waits for its peers (a barrier).
  void service(ServiceJob job, void* data, int n, const char* job_name);
  /// Calls the job for the chunks c = 1..chunk_count() with `service_range` (n, chunk_count(), c)
  /// and worker 0, for work whose indices do not depend on one another or on who runs them.
  void service_chunks(ServiceJob job, void* data, int n, const char* job_name);
  /// Hands out one index at a time, in increasing order, until the first error, to the workers
  /// only: the worker number is that of the thread.
  void sequential_service(ServiceJob job, void* data, int n, const char* job_name);

  /// The same for a callable body(first, last, worker).
  template <class Body>
  void service(int n, const char* job_name, Body body) {
    service(&call<Body>, &body, n, job_name);
  }
  template <class Body>
  void service_chunks(int n, const char* job_name, Body body) {
    service_chunks(&call<Body>, &body, n, job_name);
  }
  template <class Body>
  void sequential_service(int n, const char* job_name, Body body) {
    sequential_service(&call<Body>, &body, n, job_name);
  }

 private:
  friend class ServiceThread;

  static constexpr int kChunksPerWorker = 4;

  enum class Split { per_worker, chunks, one_by_one };

  struct Call {
    ServiceJob job = nullptr;
    void* data = nullptr;
    int n = 0;
    const char* name = "";
    Split split = Split::per_worker;
    int chunks = 0;
    bool log_muted = false;  ///< the caller's, for the threads that serve it
  };

  template <class Body>
  static void call(void* body, int first, int last, int worker) {
    (*static_cast<Body*>(body))(first, last, worker);
  }
  void dispatch(const Call& call);
  /// Claims and runs chunks until none is left; `worker` is 0 on the calling thread. True when
  /// this thread finished the call's last chunk.
  bool take_part(int worker);
  /// Runs claimed chunks one after another, keeping each failure in its slot's error; `chunk` is
  /// the one under way, for a fault to name.
  bool run_claimed(int worker, int& chunk);
  /// Claims the next chunk of the current call, 1-based, or returns 0.
  int claim();
  /// Counts a chunk done; true for the one that ends the call.
  bool finish_chunk();
  void record_failure(int chunk, RTException error);
  void end_workers();

  std::vector<std::unique_ptr<ServiceThread>> workers_;
  // Written by the calling thread while no chunk is open, read by a thread that has claimed one.
  Call call_;
  std::vector<RTException> errors_;  ///< One for each chunk, or for each worker one by one.
  /// The chunks of the current call in the high half, the chunks claimed in the low half: any
  /// thread whose claim succeeds holds a chunk of the current call, never a stale one.
  alignas(64) std::atomic<std::uint64_t> ticket_ = 0;
  alignas(64) std::atomic<int> finished_ = 0;
  std::atomic<bool> failed_ = false;
  std::atomic<bool> busy_ = false;
  std::atomic<bool> ending_ = false;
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

/// Runs body(first, last) over 1..n, on the pool in fixed chunks that free threads claim as they
/// come, else at once on the calling thread. Only for work whose result at an index does not
/// depend on how 1..n is cut: no per-worker state, no partial sums.
template <class Body>
void parallel_for_chunks(ServiceThreadVector* pool, int n, const char* job_name, Body body,
                         bool worth_threads = true) {
  if (worker_count(pool) > 1 && worth_threads)
    return pool->service_chunks(n, job_name,
                                [&body](int first, int last, int) { body(first, last); });
  body(1, n);
}

}  // namespace quorvex
