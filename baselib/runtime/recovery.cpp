#include "baselib/runtime/recovery.h"

#include <setjmp.h>
#include <signal.h>

#include <cfenv>
#include <cstdlib>

#include "baselib/runtime/debug_log.h"
#include "baselib/runtime/mutex.h"
#include "baselib/runtime/thread.h"

namespace quorvex {
namespace {

struct RecoveryPoint;
// Not part of the context, which a foreign library's threads share with the main thread.
constinit thread_local RecoveryPoint* innermost = nullptr;
constinit thread_local int caught_signal = 0;

struct RecoveryPoint {
  RecoveryPoint() { innermost = this; }
  ~RecoveryPoint() { innermost = previous; }

  RecoveryPoint* const previous = innermost;
  const int trace_depth = thread_context().trace.depth();
  const int held_mutexes = Mutex::held_count();
  const bool log_muted = debug_log_muted();
  sigjmp_buf jump;
};

/// Room for the handler when the thread's own stack is exhausted.
class SignalStack {
 public:
  SignalStack() {
    const stack_t stack{.ss_sp = memory_.get(), .ss_flags = 0, .ss_size = kSize};
    sigaltstack(&stack, &previous_);
  }
  ~SignalStack() { sigaltstack(&previous_, nullptr); }

 private:
  static constexpr std::size_t kSize = 256 * 1024;
  std::unique_ptr<char[]> memory_{new char[kSize]};
  stack_t previous_{};
};

constinit std::atomic<void (*)()> toolkit_hook = nullptr;

const char* handler_text(int signal) {
  switch (signal) {
    case SIGSEGV:
    case SIGBUS: return "Segmentation Fault";
    case SIGFPE: return "Floating Point Error";
    case SIGABRT: return "Abort";
    default: return "Illegal Instruction";
  }
}

void report_signal(int signal) {
  ThreadContext& context = thread_context();
  char banner[96];
  std::snprintf(banner, sizeof banner, "\nQuorvex Catches %s SIGNAL %d Thread %d\n",
                handler_text(signal), signal, context.number);
  std::fputs(banner, stdout);
  std::fflush(stdout);
  cprint("%s", banner);
  context.trace.dump(stderr);
  context.trace.dump(debug_file());
  if (FILE* log = debug_file()) std::fflush(log);
}

void catch_signal(int signal) {
  if (signal == SIGFPE) std::feclearexcept(FE_ALL_EXCEPT);
  if (innermost) {
    // Reported after the jump, where it is safe to print.
    caught_signal = signal;
    siglongjmp(innermost->jump, 1);
  }
  report_signal(signal);
  // Pending until this handler returns; then it ends the process.
  ::signal(signal, SIG_DFL);
  raise(signal);
}

void install_handlers() {
  [[maybe_unused]] thread_local SignalStack stack;
  struct sigaction action {};
  action.sa_handler = catch_signal;
  action.sa_flags = SA_ONSTACK;
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL, SIGSTKFLT, SIGSYS})
    sigaction(signal, &action, nullptr);
}

}  // namespace

[[gnu::noinline]] Fault run_protected(void (*body)(void*), void* data) {
  [[maybe_unused]] thread_local const bool ready = (install_handlers(), true);
  RecoveryPoint point;
  if (sigsetjmp(point.jump, 1) == 0) {
    body(data);
    return {};
  }
  innermost = point.previous;
  Mutex::release_held(point.held_mutexes);
  // The jump skipped the destructors of the body, a mute of the log among them: the fault is
  // reported in the log as it stood at the recovery point.
  mute_debug_log(point.log_muted);
  report_signal(caught_signal);
  TraceStack& trace = thread_context().trace;
  Fault fault{caught_signal, trace.traceback()};
  trace.cut_to(point.trace_depth);
  return fault;
}

namespace platform {

void set_signals() {
  install_handlers();
  if (const auto install = toolkit_hook.load()) install();
}

const char* signal_name(int signal) {
  switch (signal) {
    case SIGABRT: return "Abort Error";
    case SIGBUS:
    case SIGSEGV: return "Memory Protection Fault";
    case SIGFPE: return "Floating-Point Error";
    default: return "Unknown Signal";
  }
}

void random_fault(int p) {
  const int byte = std::rand() & 255;
  if (byte < p) raise(byte % 2 ? SIGSEGV : SIGFPE);
}

void set_toolkit_hook(void (*install)()) { toolkit_hook = install; }

void glib_log_handler(const char*, int, const char* message, void*) {
  const std::string line = format_text("GLib error %s Thread %d\n", message, thread_number());
  cprint("Bconsole=%p  Stdout=%p\n", static_cast<void*>(debug_file()), static_cast<void*>(stdout));
  cprint("%s", line.c_str());
  thread_context().trace.dump(debug_file());
  for_each_thread([&](const ThreadContext& context) {
    cprint("Thread %d TLS @%p (%d) tb=%p\n", context.number, static_cast<const void*>(&context),
           context.number, static_cast<const void*>(&context.trace));
    context.trace.print_chain(debug_file(), 5);
    print_to(context.out, "%s", line.c_str());
    print_to(context.out2, "%s", line.c_str());
  });
}

}  // namespace platform
}  // namespace quorvex
