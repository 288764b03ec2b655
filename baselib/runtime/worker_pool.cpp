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
  RTException error;  ///< Of the last job; the pool reads it after the worker has reported done.

 private:
  void run() override {
    TraceScope trace{"ServiceThread::run"};
    for (;;) {
      wait_eagerly(go);
      if (!pool_.call_.job) return;
      if (const Fault fault = run_protected([this] { work_and_catch(); }))
        fail(platform::signal_name(fault.signal), fault.trace);
      if (--pool_.outstanding_ == 0) pool_.done_.post();
    }
  }

  void work() {
    const ServiceThreadVector::Call& call = pool_.call_;
    index_ = worker_;
    if (!call.one_by_one) {
      const IndexRange range = service_range(call.n, pool_.count(), worker_);
      return call.job(call.data, range.first, range.last, worker_);
    }
    for (std::int64_t i = worker_; i <= call.n; i = ++pool_.next_index_) {
      index_ = static_cast<int>(i);
      call.job(call.data, index_, index_, worker_);
      if (pool_.failed_) return;
    }
  }

  void work_and_catch() {
    const auto caught = [this](const char* kind, const char* text) {
      const std::string line = format_text("ServiceThread %p(%s) Caught %s: %s",
                                           static_cast<void*>(this), pool_.call_.name, kind, text);
      cprint("%s\n", line.c_str());
      return line;
    };
    TraceStack& trace = thread_context().trace;
    try {
      work();
    } catch (const RTException& e) {
      pool_.failed_ = true;
      caught("RTException", e.what());
      error = e;
      if (error.category == no_error) {
        error.category = stop_exec;
        error.fault = true;
      }
    } catch (int value) {
      fail(caught("INT exception", std::to_string(value).c_str()), trace.traceback());
    } catch (const char* text) {
      fail(caught("CHAR* exception", text), trace.traceback());
    } catch (const std::exception& e) {
      fail(caught("exception", e.what()), trace.traceback());
    } catch (...) {
      fail(format_text("ServiceThread (%s%d) Caught Anonymous Exception", pool_.call_.name, index_),
           trace.traceback());
    }
  }

  void fail(TextRef message, TextRef traceback) {
    pool_.failed_ = true;
    error = RTException::constructor_traced(message, traceback, stop_exec);
  }

  ServiceThreadVector& pool_;
  const int worker_;
  FILE* const own_file_;
  int index_ = 0;
};

ServiceThreadVector::ServiceThreadVector(int count, FILE* out, FILE* out2, const char* name,
                                         const char* ext) {
  TraceScope trace{"ServiceThreadVector::constructor"};
  if (!out) out = thread_context().out;
  if (!out2) out2 = thread_context().out2;
  for (int i = 1; i <= std::max(count, 1); ++i) {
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
  call_ = {};
  for (const auto& worker : workers_) worker->go.post();
  for (const auto& worker : workers_) worker->wait_finish();
  workers_.clear();
}

void ServiceThreadVector::service(ServiceJob job, void* data, int n, const char* job_name) {
  dispatch({job, data, n, job_name, false}, count());
}

void ServiceThreadVector::sequential_service(ServiceJob job, void* data, int n,
                                             const char* job_name) {
  if (n > 0) dispatch({job, data, n, job_name, true}, std::min(n, count()));
}

void ServiceThreadVector::dispatch(const Call& call, int workers) {
  if (!call.job) return;
  if (busy_.exchange(true)) uncle(format_text("Worker pool is busy: cannot run %s", call.name));
  call_ = call;
  failed_ = false;
  next_index_ = workers;
  outstanding_ = workers;
  for (int i = 0; i < workers; ++i) workers_[i]->go.post();
  wait_eagerly(done_);
  busy_ = false;
  if (!failed_) return;

  RTException first;
  for (const auto& worker : workers_) {
    RTException error = std::exchange(worker->error, {});
    if (first.category == no_error) first = std::move(error);
  }
  first.report(debug_file(), "ServiceThreadVector");
  cprint("ServiceThreadVector %p Throws category %d(%s)\n", static_cast<void*>(this),
         first.category, first.what());
  throw first;
}

}  // namespace quorvex
