#include "baselib/runtime/worker_pool.h"

#include <sched.h>

#include <chrono>
#include <utility>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/recovery.h"
#include "baselib/runtime/thread.h"
#include "baselib/runtime/trace.h"

namespace quorvex {
namespace {

/// A Krylov iteration calls the pool every few microseconds, and waking a sleeping thread takes
/// tens of them. So look out for a moment, giving way to any thread with work, before sleeping.
void wait_eagerly(Semaphore& semaphore) {
  using Clock = std::chrono::steady_clock;
  const auto give_up = Clock::now() + std::chrono::microseconds(100);
  while (!semaphore.try_wait()) {
    if (Clock::now() > give_up) return semaphore.wait();
    sched_yield();
  }
}

constexpr int kTicketShift = 32;
constexpr std::uint64_t kClaimedMask = (std::uint64_t{1} << kTicketShift) - 1;

}  // namespace

class ServiceThread final : public BThread {
 public:
  ServiceThread(ServiceThreadVector& pool, int worker, FILE* own_file, FILE* out, FILE* out2)
      : BThread(own_file ? own_file : out, out2),
        pool_(pool),
        worker_(worker),
        own_file_(own_file) {}
  ~ServiceThread() override { close_file(own_file_); }

  Semaphore go;

 private:
  void run() override {
    TraceScope trace{"ServiceThread::run"};
    for (;;) {
      wait_eagerly(go);
      if (pool_.ending_) return;
      if (pool_.take_part(worker_)) pool_.done_.post();
      mute_debug_log(false);
    }
  }

  ServiceThreadVector& pool_;
  const int worker_;
  FILE* const own_file_;
};

ServiceThreadVector::ServiceThreadVector(int count, FILE* out, FILE* out2, const char* name,
                                         const char* ext) {
  TraceScope trace{"ServiceThreadVector::constructor"};
  if (!out) out = thread_context().out;
  if (!out2) out2 = thread_context().out2;
  count = std::max(count, 1);
  errors_.resize(static_cast<std::size_t>(count) * kChunksPerWorker);
  for (int i = 1; i <= count; ++i) {
    FILE* own_file = nullptr;
    if (name)
      own_file = fopen(format_text("%s_thread%d.%s", name, i, ext ? ext : "debug").c_str(), "we");
    auto worker = std::make_unique<ServiceThread>(*this, i, own_file, out, out2);
    if (!worker->start()) {
      end_workers();
      throw RTException("Too Many Threads.  Close some jobs.", stop_exec);
    }
    workers_.push_back(std::move(worker));
  }
}

ServiceThreadVector::~ServiceThreadVector() { end_workers(); }

void ServiceThreadVector::end_workers() {
  ending_ = true;
  for (const auto& worker : workers_) worker->go.post();
  for (const auto& worker : workers_) worker->wait_finish();
  workers_.clear();
}

void ServiceThreadVector::service(ServiceJob job, void* data, int n, const char* job_name) {
  dispatch({job, data, n, job_name, Split::per_worker, count()});
}

void ServiceThreadVector::service_chunks(ServiceJob job, void* data, int n, const char* job_name) {
  dispatch({job, data, n, job_name, Split::chunks, chunk_count()});
}

void ServiceThreadVector::sequential_service(ServiceJob job, void* data, int n,
                                             const char* job_name) {
  if (n > 0) dispatch({job, data, n, job_name, Split::one_by_one, n});
}

int ServiceThreadVector::claim() {
  std::uint64_t ticket = ticket_.load(std::memory_order_relaxed);
  for (;;) {
    const std::uint64_t claimed = ticket & kClaimedMask;
    if (claimed >= ticket >> kTicketShift) return 0;
    // Acquire: the claim reads the call that was published with this ticket.
    if (ticket_.compare_exchange_weak(ticket, ticket + 1, std::memory_order_acquire,
                                      std::memory_order_relaxed))
      return static_cast<int>(claimed) + 1;
  }
}

bool ServiceThreadVector::finish_chunk() {
  // Read while the chunk is open: once the last is done, the caller may start another call.
  const int chunks = call_.chunks;
  return finished_.fetch_add(1, std::memory_order_acq_rel) + 1 == chunks;
}

void ServiceThreadVector::record_failure(int chunk, RTException error) {
  failed_ = true;
  errors_[chunk - 1] = std::move(error);
}

bool ServiceThreadVector::take_part(int worker) {
  // A fault jumps back here from the chunk it was in, which then counts as done.
  int chunk = 0;
  bool ended = false;
  while (const Fault fault = run_protected([&] { ended = run_claimed(worker, chunk); })) {
    const int slot = call_.split == Split::one_by_one ? worker : chunk;
    record_failure(slot, RTException::constructor_traced(platform::signal_name(fault.signal),
                                                         fault.trace, stop_exec));
    chunk = 0;
    if (finish_chunk()) return true;
  }
  return ended;
}

bool ServiceThreadVector::run_claimed(int worker, int& chunk) {
  while ((chunk = claim()) != 0) {
    const Call& call = call_;
    mute_debug_log(call.log_muted);
    const int slot = call.split == Split::one_by_one ? worker : chunk;
    const auto caught = [&](const char* kind, const char* text) {
      const std::string line = format_text("ServiceThread %p(%s) Caught %s: %s",
                                           static_cast<void*>(this), call.name, kind, text);
      cprint("%s\n", line.c_str());
      return line;
    };
    const auto fail = [&](TextRef message) {
      record_failure(slot, RTException::constructor_traced(
                               message, thread_context().trace.traceback(), stop_exec));
    };
    try {
      if (call.split == Split::one_by_one) {
        if (!failed_) call.job(call.data, chunk, chunk, worker);
      } else {
        const int shares = call.split == Split::per_worker ? count() : chunk_count();
        const IndexRange range = service_range(call.n, shares, chunk);
        call.job(call.data, range.first, range.last, call.split == Split::per_worker ? chunk : 0);
      }
    } catch (const RTException& e) {
      caught("RTException", e.what());
      RTException error = e;
      if (error.category == no_error) {
        error.category = stop_exec;
        error.fault = true;
      }
      record_failure(slot, std::move(error));
    } catch (int value) {
      fail(caught("INT exception", std::to_string(value).c_str()));
    } catch (const char* text) {
      fail(caught("CHAR* exception", text));
    } catch (const std::exception& e) {
      fail(caught("exception", e.what()));
    } catch (...) {
      fail(format_text("ServiceThread (%s%d) Caught Anonymous Exception", call.name, slot));
    }
    chunk = 0;
    if (finish_chunk()) return true;
  }
  return false;
}

void ServiceThreadVector::dispatch(const Call& call) {
  if (!call.job) return;
  if (busy_.exchange(true)) uncle(format_text("Worker pool is busy: cannot run %s", call.name));
  call_ = call;
  call_.log_muted = debug_log_muted();
  failed_ = false;
  finished_.store(0, std::memory_order_relaxed);
  // Release: a thread that claims a chunk sees the call written above.
  ticket_.store(static_cast<std::uint64_t>(call.chunks) << kTicketShift, std::memory_order_release);
  const int wanted = std::min(call.chunks, count());
  for (int i = 0; i < wanted; ++i) workers_[i]->go.post();

  // The caller works too, except one by one, where the worker number names the thread.
  bool ended_here = false;
  if (call.split != Split::one_by_one) {
    TraceScope trace{"ServiceThreadVector::take_part"};
    ended_here = take_part(0);
  }
  // Exactly one thread ends the call; when it is a worker, it posts once.
  if (!ended_here) wait_eagerly(done_);
  busy_ = false;
  if (!failed_) return;

  RTException first;
  const int slots = call.split == Split::one_by_one ? count() : call.chunks;
  for (int i = 0; i < slots; ++i) {
    RTException error = std::exchange(errors_[i], {});
    if (first.category == no_error) first = std::move(error);
  }
  first.report(debug_file(), "ServiceThreadVector");
  cprint("ServiceThreadVector %p Throws category %d(%s)\n", static_cast<void*>(this),
         first.category, first.what());
  throw first;
}

}  // namespace quorvex
