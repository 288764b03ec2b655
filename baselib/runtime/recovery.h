#pragma once

#include <string>
#include <type_traits>

namespace quorvex {

/// How a protected body ended.
struct Fault {
  int signal = 0;     ///< 0 when the body returned.
  std::string trace;  ///< The traceback at the fault.
  explicit operator bool() const { return signal != 0; }
};

Fault run_protected(void (*body)(void*), void* data);

/// Runs `body` under a recovery point for fatal signals; exceptions pass through. After a fault
/// the trace stack is as before and the Mutexes taken since are free, but no destructor of the
/// skipped frames has run. Recovery points nest.
template <class Body>
Fault run_protected(Body&& body) {
  auto call = [&body] { body(); };
  return run_protected([](void* data) { (*static_cast<decltype(call)*>(data))(); }, &call);
}

namespace platform {

/// Installs the fatal-signal handlers and gives the calling thread a stack to run them on.
void set_signals();
/// The handlers stay until the process ends.
inline void unset_signals() {}
/// The name under which the user is told of a signal.
const char* signal_name(int signal);
/// Raises a fault with probability p / 256, to exercise the recovery.
void random_fault(int p);

/// Lets the window program register its toolkit's log handler whenever signals are set.
void set_toolkit_hook(void (*install)());
/// Logs a message of the toolkit's libraries with the call chain of every thread.
void glib_log_handler(const char* domain, int level, const char* message, void* data);

}  // namespace platform
}  // namespace quorvex
