#pragma once

#include <atomic>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <type_traits>

#include "baselib/runtime/text_loc.h"
#include "baselib/runtime/text_ref.h"

namespace quorvex {

/// Tells the catcher how to go on. The values from `stop_stages` up double as stop levels.
enum RTCategory : int {
  no_error = 0,
  stop_exec = 1,
  sys_err = 2,
  stop_parse = 100,
  stop_close = 101,
  stop_stages = 102,
  stop_grids = 103,
  stop_resits = 104,
  stop_modes = 105,
  stop_step = 106,
  stop_solver = 107,
  stop_now = 108,
  stop_quit = 255,
};

/// The one exception type. Building one logs it with the thread's traceback.
class RTException : public std::exception {
 public:
  RTCategory category = no_error;
  int sys_errno = 0;
  std::string message;
  std::string detail;
  std::string trace;
  /// Set for `stop_parse`. Its file stays readable for its name after the script is gone.
  std::shared_ptr<const TextLoc> location;
  /// A fault of the program itself, which a caller that can discard what the failed step built
  /// may recover from: set for `trap`, `uncle`, `Exec_Error` and every other `stop_exec` error but
  /// `Fatal_Error` and an interrupt.
  bool fault = false;

  RTException() = default;
  /// For `sys_err` the system's text for errno is added on a line of its own. A `stop_exec` error
  /// is a fault.
  RTException(TextRef text, RTCategory kind);
  static RTException constructor_traced(TextRef text, TextRef traceback, RTCategory kind);
  /// An exception with no message and no trace, unless the category is `sys_err`.
  static RTException from_code(RTCategory kind);

  void set_detail(TextRef text) { detail = text.str(); }
  /// The position of a code in the category table; that of the end entry when it is not listed.
  static int category_index(int code);
  void report(FILE* file, TextRef catcher) const;
  const char* what() const noexcept override { return message.c_str(); }
};

// Faults of the program itself; all throw `stop_exec`. Use format_text() for messages with values.

[[noreturn]] void uncle(TextRef message);
/// Index, length and reference faults.
[[noreturn]] void trap(TextRef message);
[[noreturn]] void index_error(int i, int n);
[[noreturn]] void index_error_in(int i, int n, TextRef name);
[[noreturn]] void length_error(int a, int b, TextRef name);

// Errors that the user sees. Each is also kept in the thread's error record.

[[noreturn]] inline void Parse_Error(const TextLoc& where, TextRef message, TextRef more1 = {},
                                     TextRef more2 = {}) {
  where.Parse_Error(message, more1, more2);
}
[[noreturn]] void Parse_Error_unlocated(TextRef message, TextRef more1 = {}, TextRef more2 = {});
/// Raises a script error that was raised without a place again at `where` (still without one
/// when `where` has none), with the trace of its first raising.
[[noreturn]] void place_error(const TextLoc& where, const RTException& error);
/// While one lives on a thread, a script error raised there without a place is not told until
/// `place_error` gives it one.
class PlacingErrors {
 public:
  PlacingErrors();
  ~PlacingErrors();
  PlacingErrors(const PlacingErrors&) = delete;
  PlacingErrors& operator=(const PlacingErrors&) = delete;
};
/// Runs `step`. A script error that it raises without a place in the script is raised again at
/// `where`, when that is one, and told there only. `where` is a place, or a function that finds
/// one once the error is raised.
template <class Where, class Step>
void placing_errors_at(const Where& where, Step&& step) {
  if constexpr (std::is_same_v<Where, TextLoc>) {
    if (where.start_line <= 0) {
      step();
      return;
    }
  }
  try {
    const PlacingErrors placing;
    step();
  } catch (const RTException& error) {
    const bool placed = error.location && error.location->start_line > 0;
    if (error.category != stop_parse || placed) throw;
    if constexpr (std::is_same_v<Where, TextLoc>)
      place_error(where, error);
    else
      place_error(where(), error);
  }
}
/// The run cannot go on.
[[noreturn]] void Fatal_Error(TextRef message);
/// An internal fault, shown with a request to contact the maker.
[[noreturn]] void Exec_Error(TextRef message);

// Run control.

[[noreturn]] void throw_stop_close();
[[noreturn]] void throw_stop_now();
[[noreturn]] void throw_stop_close_text(TextRef message);

/// A job's stop word: written by the main thread, polled by the engine.
using StopWord = std::atomic<int>;
struct StopCode {
  /// `handled`: the stop has been raised, or a worker failed; the other workers give up.
  enum : int { run = 0, pause = 1, interrupt = 2, close = 3, halt = 4, handled = 5 };
};

/// Waits while the job is paused, then clears an interrupt and throws "INTERRUPT", or returns the
/// value read last. A null word never stops.
int test_stop(StopWord* word);

}  // namespace quorvex
