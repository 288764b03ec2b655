#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <memory>

#include "baselib/runtime/thread_context.h"

namespace quorvex {

/// The base of every thread that runs engine code. It starts with its creator's traceback and
/// allocation counter. A subclass calls `wait_finish` before its own members die.
class BThread {
 public:
  BThread(FILE* out, FILE* out2);
  virtual ~BThread();
  BThread(const BThread&) = delete;
  BThread& operator=(const BThread&) = delete;

  /// The registry slot; 0 when none was free, and such a thread never starts.
  int number() const { return context_ ? context_->number : 0; }
  bool running() const { return running_; }
  bool finished() const { return finished_; }

  /// False when the thread has no slot, was started before or the system refuses it.
  bool start();
  /// Joins the thread; returns at once when it was never started.
  void wait_finish();

 protected:
  /// The body. Whatever it throws is logged and ends the thread.
  virtual void run() = 0;

 private:
  static void* Entry(void* self);
  void join();

  std::unique_ptr<ThreadContext> context_;
  pthread_t handle_{};
  bool started_ = false;
  bool joined_ = false;
  std::atomic<bool> running_ = false;
  std::atomic<bool> finished_ = false;
};

/// Visits the context of every registered thread, in slot order, while none can end.
void for_each_thread(const std::function<void(const ThreadContext&)>& visit);

/// The number of processors that this process may use.
int processor_count();

}  // namespace quorvex
