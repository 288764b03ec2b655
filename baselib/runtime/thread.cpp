#include "baselib/runtime/thread.h"

#include <sched.h>

#include <algorithm>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/mutex.h"
#include "baselib/runtime/recovery.h"

namespace quorvex {
namespace {

constinit Mutex registry_mutex;
/// Slot 0 stands for the main thread and stays null.
constinit ThreadContext* registry[kMaxThreads] = {};

/// Spares the main thread the out-of-line lookup of its context.
const bool main_thread_registered = (detail::current_context = &main_thread_context());

}  // namespace

ThreadContext& main_thread_context() {
  static ThreadContext* const context = new ThreadContext;
  return *context;
}

void require_gui_thread(const char* label) {
  if (!is_thread(kGuiThread)) uncle(format_text("Call %s from wrong thread!", label));
}

BThread::BThread(FILE* out, FILE* out2) {
  Locker lock{registry_mutex, "Bthread"};
  ThreadContext** slot = std::find(registry + 1, std::end(registry), nullptr);
  if (slot == std::end(registry)) return;
  const ThreadContext& creator = thread_context();
  context_.reset(new ThreadContext{.number = static_cast<int>(slot - registry),
                                   .out = out,
                                   .out2 = out2,
                                   .trace = creator.trace,
                                   .alloc_counter = creator.alloc_counter});
  *slot = context_.get();
}

BThread::~BThread() {
  if (!context_) return;
  join();
  Locker lock{registry_mutex, "Bthread"};
  registry[context_->number] = nullptr;
}

bool BThread::start() {
  if (!context_ || started_) return false;
  started_ = true;
  if (pthread_create(&handle_, nullptr, &Entry, this) == 0) return true;
  started_ = false;
  return false;
}

void* BThread::Entry(void* self) {
  auto& thread = *static_cast<BThread*>(self);
  ThreadContext& context = *thread.context_;
  detail::current_context = &context;
  platform::set_signals();
  thread.running_ = true;
  try {
    thread.run();
  } catch (const RTException& e) {
    e.report(debug_file(), "BThread::Entry");
  } catch (const std::exception& e) {
    cprint("BThread::Entry Catches %s\n", e.what());
  } catch (...) {
    cprint("BThread::Entry Catches Anonymous Exception\n");
  }
  // Freed here, so that the bytes leave the counter they were charged to.
  context.matrix_workspace.reset();
  context.rational_scratch.reset();
  thread.running_ = false;
  thread.finished_ = true;
  return nullptr;
}

void BThread::join() {
  if (started_ && !joined_) joined_ = pthread_join(handle_, nullptr) == 0;
}

void BThread::wait_finish() {
  if (number() == kGuiThread) throw RTException("Bthread Wait for GUI Thread!", stop_exec);
  join();
}

void for_each_thread(const std::function<void(const ThreadContext&)>& visit) {
  Locker lock{registry_mutex, "for_each_thread"};
  visit(main_thread_context());
  for (const ThreadContext* context : registry)
    if (context) visit(*context);
}

int processor_count() {
  cpu_set_t usable;
  return sched_getaffinity(0, sizeof usable, &usable) == 0 ? CPU_COUNT(&usable) : 1;
}

}  // namespace quorvex
