#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "baselib/runtime/errors.h"
#include "baselib/runtime/trace_stack.h"

namespace quorvex {

/// Bytes in use, shared by a job and its workers. It can go negative: another thread may free.
using AllocCounter = std::atomic<std::int64_t>;

inline constexpr int kMaxThreads = 200;
inline constexpr int kGuiThread = 0;

/// Marks a value that could not be computed.
inline constexpr float large_value = 1e37f;

/// While set, timed operations write lines that begin "Timing: ".
inline constinit std::atomic<bool> timing_flag = false;

/// What belongs to one registered thread.
struct ThreadContext {
  int number = 0;
  FILE* out = stdout;   ///< The job's debug file on a job's threads.
  FILE* out2 = stdout;  ///< The job's log file.
  TraceStack trace;
  AllocCounter* alloc_counter = nullptr;
  void* eval_data = nullptr;               ///< The evaluator's work record; borrowed.
  std::shared_ptr<void> matrix_workspace;  ///< Made by the dense-matrix code on first use.
  std::shared_ptr<void> rational_scratch;  ///< Made by the NURBS code on first use.
  RTException error;                       ///< The last user error raised on this thread.
  /// Steps under way that give a place to the script errors raised in them without one; such an
  /// error is told once, when it has its place.
  int placing_errors = 0;
  char message[1024] = {};
};

namespace detail {
inline constinit thread_local ThreadContext* current_context = nullptr;
inline constinit std::atomic<bool> accounting_on = true;
}  // namespace detail

/// Built on first use and never destroyed, so static objects may rely on it.
ThreadContext& main_thread_context();

/// The calling thread's context; a thread that is not registered shares the main thread's.
inline ThreadContext& thread_context() {
  ThreadContext* context = detail::current_context;
  return context ? *context : main_thread_context();
}

inline int thread_number() { return thread_context().number; }
inline bool is_thread(int n) { return thread_number() == n; }
/// Raises an internal error unless the caller is the main thread.
void require_gui_thread(const char* label);

inline bool memory_accounting() { return detail::accounting_on.load(std::memory_order_relaxed); }
/// Called at exit, so that containers released later touch no counter.
inline void end_memory_accounting() { detail::accounting_on = false; }

/// Charges allocated bytes (negative: freed bytes) to the calling thread's counter.
inline void account(std::int64_t bytes) {
  if (!memory_accounting()) return;
  if (AllocCounter* counter = thread_context().alloc_counter)
    counter->fetch_add(bytes, std::memory_order_relaxed);
}

}  // namespace quorvex
